// The tables of the run's statistics tail (chi-square report, z-tests and
// their map files): the city table's fields, resolved once, and the ways
// the tail reads the two tables.
#pragma once

#include "platform/engine.h"
#include "run/run.h"
#include "run/work_areas.h"

namespace norvel {

// The city table's fields that the tail reads and writes; a missing one
// ends the run.
struct StatisticsCityFields {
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
    static StatisticsCityFields of(const WorkArea& cities);
};

// Prints the `line` of the GPS row table's first record without trailing
// blanks: the GPS header row that opens every map file of the tail.
void printGpsHeaderRow(Run& run);

// Makes the city table current and orders it by the index "desc": descending
// `desc`, equal counts in record order; the first city becomes current.
WorkArea& orderCitiesByCount(Run& run);

}  // namespace norvel
