// How long a test waits for something that must come (a process reaching a
// state, a text on a terminal, a change in a folder) before it fails and
// says what it waited for. Generous: a sanitized build on a busy machine is
// many times slower than a plain one on a quiet machine, and only a fault
// makes the wait run out.
#pragma once

#include <chrono>

namespace norvel::testing {

inline constexpr std::chrono::seconds kPatience{60};

}  // namespace norvel::testing
