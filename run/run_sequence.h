// The phases of the run that belong to its spine: the help text (phase 5),
// the reset between the two halves (phase 16) and the end (phase 38).
#pragma once

#include <string>
#include <vector>

#include "run/run.h"

namespace norvel {

// The help text, one entry per printed line.
const std::vector<std::string>& helpText();

// Clears the console, prints the help text and clears the console again at
// once; nothing is written to any file.
void showHelpText(Run& run);

// Lets go of everything of the first half: every table, every run-wide
// variable, the capture. Only the decimals setting crosses over.
void resetBetweenHalves(Run& run);

// Clears every deletion mark of the city table in the file and closes
// everything.
void endRun(Run& run);

}  // namespace norvel
