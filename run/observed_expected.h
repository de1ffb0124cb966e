// Observed against expected I3 and R6 sums per city: the indicator summed
// over the country-table records of each city's match key, against the
// indicator's total shared out by the cities' counts.
#pragma once

#include <string>
#include <string_view>

#include "run/run.h"

namespace norvel {

// Phase 25: `observed`, `expected`, `percent` and `residual` from `i3f`;
// cities without an observed sum marked deleted; every table closed after.
void computeI3Sums(Run& run);
// Phase 26: `observed6` and `expected6` from `r6f`; cities without an
// observed sum marked deleted; the city table left current.
void computeR6Sums(Run& run);

// A city's key in the country table: city, ", ", country, each without
// trailing blanks, upper-cased (a to z only).
std::string cityMatchKey(std::string_view city, std::string_view country);

}  // namespace norvel
