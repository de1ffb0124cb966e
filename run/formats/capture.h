// The capture protocol: a text output is printed into the capture file
// "temp.txt" and then finished into its own file.
#pragma once

#include <string_view>

#include "platform/channel.h"

namespace norvel {

inline constexpr std::string_view kCaptureFile = "temp.txt";

// Begins "temp.txt" anew as the capture file (the earlier one stays until
// this one ends) and switches capture on.
void beginCapture(Channel& channel);
// Closes the capture file, putting it in its place, and switches capture off.
void endCapture(Channel& channel);

}  // namespace norvel
