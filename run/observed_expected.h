// Observed against expected I3 and R6 sums per city.
#pragma once

#include "run/run.h"

namespace norvel {

void computeI3Sums(Run& run);
void computeR6Sums(Run& run);

}  // namespace norvel
