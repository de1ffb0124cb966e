// The city table import: the GPS input file read back into the GPS row table
// "lines.dbf" and, one record per waypoint row, the city table "ucities.dbf".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/field_rows.h"
#include "run/run.h"

namespace norvel {

// Phase 17: "inp_gps.txt" copied to "inp2.txt" with CR LF line ends; a copy
// that cannot be written ends the run (reported).
void normaliseGpsInput(Run& run);
// Phase 18: the GPS row table "lines.dbf" in its area, one record per line.
void importGpsRows(Run& run);
// Phase 19: the structure table refilled with the city table's eighteen
// fields and the empty city table "ucities.dbf" created in its area.
void createCityTable(Run& run);
// The city table's eighteen fields, in the order that fixes its layout.
std::span<const FieldRow> cityTableFields();
// Phase 20: blank rows dropped from the GPS row table; every row after the
// header up to the first track row becomes one city record.
void parseWaypointRows(Run& run);

// The pieces of a waypoint row that the city table takes.
struct WaypointRow {
    std::string latitude;   // column 2
    std::string longitude;  // column 3
    std::string name;       // column 4, as written
    std::string count;      // column 5 after its first "=", or all of it
};

// Column k is the text between comma k-1 and comma k; a column that no
// comma closes is empty.
WaypointRow splitWaypointRow(std::string_view row);

// Leading bytes below "A" (taken unsigned) removed; a name left empty is a
// single blank.
std::string cleanCityName(std::string_view name);

}  // namespace norvel
