// City merge, ranking and the percentile map file.
#pragma once

#include "run/run.h"

namespace norvel {

void copyPlaceCountries(Run& run);
void mergeCities(Run& run);
void rankCities(Run& run);
void writePercentileMap(Run& run);

}  // namespace norvel
