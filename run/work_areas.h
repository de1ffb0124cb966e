// The work-area plan: which table the run holds in which numbered area.
// Every table is closed at the start of phases 15, 16 and 25, and a table
// may stand in another area after such a seam, so each stretch of phases
// has its own names. A phase selects areas only through the names of its
// stretch.
#pragma once

namespace norvel {

// Phases 2-15, the first half. Phase 15 holds the place table alone.
inline constexpr int kMatrixArea = 1;   // co-occurrence matrix "coocc.dbf"
inline constexpr int kWordArea = 2;     // word table "words.dbf", index "words"
inline constexpr int kPlaceArea = 3;    // structure table "temp.dbf" (phase 4), then
                                        // place table "geo.dbf" made from it
inline constexpr int kCountryArea = 4;  // country table "vq1.dbf", indexes "country"
                                        // and "country2"
inline constexpr int kDisplayArea = 5;  // word display table "words2.dbf", index "vvar"

// Phases 18-24: the GPS row table and the city table built from the GPS
// input file.
inline constexpr int kBuildingGpsRowArea = 1;  // structure table "temp.dbf", then
                                               // GPS row table "lines.dbf" (phase 18)
inline constexpr int kBuildingCityArea = 2;    // structure table "temp.dbf" refilled,
                                               // then city table "ucities.dbf" (phase 19)
inline constexpr int kBuildingPlaceArea = 3;   // place table "geo.dbf" (phase 21), following
                                               // the city table by record number

// Phases 25-38: the observed and expected sums, the chi-square report, the
// z-tests with their map files, and the end.
inline constexpr int kStatisticsCountryArea = 2;  // country table "vq1.dbf", index "country"
inline constexpr int kStatisticsCityArea = 3;     // city table "ucities.dbf"
inline constexpr int kStatisticsGpsRowArea = 4;   // GPS row table "lines.dbf" (from phase 27)

}  // namespace norvel
