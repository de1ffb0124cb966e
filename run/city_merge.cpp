#include "run/city_merge.h"

namespace norvel {

void copyPlaceCountries(Run& /*run*/) {}

void mergeCities(Run& /*run*/) {}

void rankCities(Run& /*run*/) {}

void writePercentileMap(Run& /*run*/) {}

}  // namespace norvel
