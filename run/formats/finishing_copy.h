// The finishing copy: turns a capture file into an output file.
#pragma once

#include <string_view>

#include "platform/file_system.h"
#include "run/formats/capture.h"

namespace norvel {

// What the copy replaces in the body (everything after the first 10 bytes).
enum class Replacements {
    Standard,  // every byte 26 removed
    Overlay,   // every byte 26 removed, then every "&" removed
    Gps,       // every byte 26 replaced by CR LF
};

// Copies the capture file to the output, replacing a file of that name:
// without the capture file's leading line break, with the replacements made
// after its first 10 bytes, and without the blanks at the very end that fall
// in the last, short block read. The output is written beside its place and
// put there at the end, so it is never left half-written. A failure (an
// existing output then stays as it was) names the file and the reason; a
// source that cannot be opened for a reason other than being missing is
// one.
Status finishCapture(FileSystem& files, std::string_view output, Replacements replacements,
                     std::string_view source = kCaptureFile);

}  // namespace norvel
