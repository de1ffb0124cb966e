// The city table import: the GPS input file read back into the GPS row table and the city table.
#pragma once

#include "run/run.h"

namespace norvel {

void normaliseGpsInput(Run& run);
void importGpsRows(Run& run);
void createCityTable(Run& run);
void parseWaypointRows(Run& run);

}  // namespace norvel
