// The capture protocol: a text output is printed into the capture file
// "temp.txt" and then finished into its own file.
#pragma once

#include <string_view>

#include "platform/channel.h"

namespace norvel {

inline constexpr std::string_view kCaptureFile = "temp.txt";

// Erases "temp.txt", opens it anew as the capture file and switches capture on.
void beginCapture(Channel& channel);
// Closes the capture file and switches capture off.
void endCapture(Channel& channel);

}  // namespace norvel
