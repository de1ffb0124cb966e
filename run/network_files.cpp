#include "run/network_files.h"

namespace norvel {

void writePajekNetwork(Run& /*run*/) {}

void writeVosviewerNetwork(Run& /*run*/) {}

void writePlaceExport(Run& /*run*/) {}

}  // namespace norvel
