/*
 * Opens a fresh pseudo terminal pair: the master from posix_openpt, granted and unlocked, then its
 * subordinate device opened by the name ptsname gives. Either descriptor stays -1 when its step
 * fails, and the destructor closes only those that opened. readsSingleKeys reads the subordinate's
 * mode, and waitForSingleKeys polls it every 10 ms until kPatience runs out.
 */
#include "support/pseudo_terminal.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "support/patience.h"

namespace norvel::testing {

PseudoTerminal::PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const char* name = ::ptsname(master_);
    if (name != nullptr) terminal_ = ::open(name, O_RDWR | O_NOCTTY);
}

PseudoTerminal::~PseudoTerminal() {
    if (terminal_ >= 0) ::close(terminal_);
    if (master_ >= 0) ::close(master_);
}

bool PseudoTerminal::readsSingleKeys() const {
    termios mode{};
    // Canonical input and echo must both be off; a failed tcgetattr, as on a subordinate that
    // never opened, counts as not.
    return ::tcgetattr(terminal_, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == 0;
}

bool PseudoTerminal::waitForSingleKeys() const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!readsSingleKeys()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace norvel::testing
