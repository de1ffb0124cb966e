// The tables of the run's statistics tail (chi-square report, z-tests and
// their map files): where they stand and the city table's fields, resolved
// once.
#pragma once

#include "platform/engine.h"
#include "run/run.h"

namespace norvel {

inline constexpr int kCityArea = 3;    // city table "ucities.dbf"
inline constexpr int kGpsRowArea = 4;  // GPS row table "lines.dbf"

// The city table's fields that the tail reads and writes; a missing one
// ends the run.
struct CityFields {
    FieldRef latit;
    FieldRef longit;
    FieldRef city;
    FieldRef country;
    FieldRef desc;
    FieldRef observed;
    FieldRef expected;
    FieldRef residual;
    FieldRef observed6;
    FieldRef expected6;
    static CityFields of(const WorkArea& cities);
};

// Prints the `line` of the GPS row table's first record without trailing
// blanks: the GPS header row that opens every map file of the tail.
void printGpsHeaderRow(Run& run);

// Makes the city table current and orders it by the index "desc": descending
// `desc`, equal counts in record order; the first city becomes current.
WorkArea& orderCitiesByCount(Run& run);

}  // namespace norvel
