#include "run/place_table.h"

namespace norvel {

void createPlaceTable(Run& /*run*/) {}

void importPlaces(Run& /*run*/) {}

}  // namespace norvel
