#include "run/gps_input.h"

namespace norvel {

void writeWaypointRows(Run& /*run*/) {}

void writeTrackRows(Run& /*run*/) {}

void finishGpsInput(Run& /*run*/) {}

}  // namespace norvel
