// A fresh pseudo terminal for the tests of the error box: the master side
// (what a person types, what the screen shows) and a descriptor of the
// terminal itself (what the program reads keys from). Both are closed when
// it goes.
#pragma once

namespace norvel::testing {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Whether both sides are open.
    bool ok() const { return master_ >= 0 && terminal_ >= 0; }
    int master() const { return master_; }
    int terminal() const { return terminal_; }

    // Whether the terminal reads single keys without echo, as the error
    // box sets it.
    bool readsSingleKeys() const;
    // Waits until it does, at most the patience; false when it never did.
    bool waitForSingleKeys() const;

private:
    int master_ = -1;
    int terminal_ = -1;
};

}  // namespace norvel::testing
