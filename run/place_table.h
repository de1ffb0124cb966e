// The place table: created through the structure table, filled from the geocoder output, matched to words and reduced to one place per word.
#pragma once

#include "run/run.h"

namespace norvel {

void createPlaceTable(Run& run);
void importPlaces(Run& run);

}  // namespace norvel
