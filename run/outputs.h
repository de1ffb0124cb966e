// Text outputs that cannot be written are reported, never taken for made:
// the run goes on, and an earlier file of that name stays as it was.
#pragma once

#include <string_view>

#include "run/formats/finishing_copy.h"
#include "run/run.h"

namespace norvel {

// The finishing copy of an output whose lines were printed into the
// capture file "temp.txt": not made, and reported, when the capture file
// lost lines or the output cannot be written.
void finishCapturedOutput(Run& run, std::string_view output, Replacements replacements);

// The same for an output finished while it was captured (its lines never
// went to a capture file): reported when the output cannot be written.
void finishFollowedOutput(Run& run, std::string_view output, FollowedCapture& capture);

// The finishing copy of an output that "temp.txt" holds by other means
// (the place export): reported when the output cannot be written.
void finishExportedOutput(Run& run, std::string_view output, Replacements replacements);

// The held outputs of the run's file list (no later phase reads them):
// while the run holds outputs (Run::heldOutputs), each is written whole at
// once but takes its place only here, at the end of the run, and a failure
// then is reported here.
void putHeldOutputsInPlace(Run& run);

}  // namespace norvel
