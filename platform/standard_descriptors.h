// The three standard descriptors (input, output, error) held open for the
// whole process, so that no file the process opens can take their numbers.
#pragma once

#include "platform/status.h"

namespace norvel {

// Opens "/dev/null" on each of descriptors 0, 1 and 2 that is closed: read
// only for 0, write only for 1 and 2. A process started with a closed
// stream would otherwise give that number to the first file it opens, and
// console text or error lines would be written into that file. A failure
// when a closed descriptor could not be opened.
Status holdStandardDescriptors();

}  // namespace norvel
