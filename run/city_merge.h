// City merge, ranking and the percentile map: the city table turned into one
// record per city and country, ranked by count and written as "ucities.txt".
#pragma once

#include <string_view>

#include "run/run.h"

namespace norvel {

// Phase 21: each city record takes the `country` of the place with its
// record number in "geo.dbf" (opened in its area, related by record number).
void copyPlaceCountries(Run& run);
// Phase 22: nameless records dropped; the records of each city and country
// merged into the first one, which takes their summed count (1 when its
// own count is 0 or less).
void mergeCities(Run& run);
// Phase 23: `width` (natural logarithm of `desc`) and `percrank`.
void rankCities(Run& run);
// Phase 24: "ucities.txt", one waypoint row per city in descending count;
// a file that cannot be written is reported and the run goes on.
void writePercentileMap(Run& run);

// The colour band of a percentile rank as stored.
std::string_view percentileColour(double percrank);

}  // namespace norvel
