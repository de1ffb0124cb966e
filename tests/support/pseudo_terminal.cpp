#include "support/pseudo_terminal.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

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

}  // namespace norvel::testing
