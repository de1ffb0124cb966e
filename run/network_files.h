// The network files for Pajek and VOSviewer and the place export.
#pragma once

#include "run/run.h"

namespace norvel {

void writePajekNetwork(Run& run);
void writeVosviewerNetwork(Run& run);
void writePlaceExport(Run& run);

}  // namespace norvel
