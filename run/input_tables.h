// The tables of the first half of the run: the work area each is held in,
// and the fields that the run needs of the input tables.
#pragma once

#include <string_view>

#include "platform/engine.h"

namespace norvel {

inline constexpr int kMatrixArea = 1;   // co-occurrence matrix "coocc.dbf"
inline constexpr int kWordArea = 2;     // word table "words.dbf"
inline constexpr int kPlaceArea = 3;    // place table "geo.dbf"
inline constexpr int kCountryArea = 4;  // country table "vq1.dbf"
inline constexpr int kDisplayArea = 5;  // word display table "words2.dbf"

// A field that the run needs of an input table. A missing field, or one of
// the other kind, is a fatal error that names the table file and the field.
FieldRef requireTextField(const WorkArea& area, ErrorReporter& errors,
                          std::string_view tableFile, std::string_view name);
FieldRef requireNumericField(const WorkArea& area, ErrorReporter& errors,
                             std::string_view tableFile, std::string_view name);

}  // namespace norvel
