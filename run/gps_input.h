// The GPS input file: waypoint rows, track rows, the unconnected count and the finished file.
#pragma once

#include "run/run.h"

namespace norvel {

void writeWaypointRows(Run& run);
void writeTrackRows(Run& run);
void finishGpsInput(Run& run);

}  // namespace norvel
