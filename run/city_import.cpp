#include "run/city_import.h"

namespace norvel {

void normaliseGpsInput(Run& /*run*/) {}

void importGpsRows(Run& /*run*/) {}

void createCityTable(Run& /*run*/) {}

void parseWaypointRows(Run& /*run*/) {}

}  // namespace norvel
