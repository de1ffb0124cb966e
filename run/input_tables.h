// The tables of the first half of the run: the work area each is held in,
// and the fields that the run needs of the input tables.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "run/field_kinds.h"

namespace norvel {

inline constexpr int kMatrixArea = 1;   // co-occurrence matrix "coocc.dbf"
inline constexpr int kWordArea = 2;     // word table "words.dbf"
inline constexpr int kPlaceArea = 3;    // place table "geo.dbf"
inline constexpr int kCountryArea = 4;  // country table "vq1.dbf"
inline constexpr int kDisplayArea = 5;  // word display table "words2.dbf"

struct NeededField {
    std::string_view name;
    FieldUse use;
};

// The fields the run needs of each input table (besides these the tables
// may have any others, which are carried along untouched). Every field of
// the co-occurrence matrix is a numeric cell; it has no fixed names.
inline constexpr std::array<NeededField, 3> kWordTableFields{{
    {"word", FieldUse::Text}, {"varname", FieldUse::Text}, {"wordcount", FieldUse::Number}}};
inline constexpr std::array<NeededField, 4> kCountryTableFields{{
    {"country", FieldUse::Text}, {"country2", FieldUse::Text},
    {"i3f", FieldUse::Number}, {"r6f", FieldUse::Number}}};
inline constexpr std::array<NeededField, 2> kDisplayTableFields{{
    {"varname", FieldUse::Text}, {"word", FieldUse::Text}}};

// A field that the run needs of an input table. A missing field, or one of
// a kind the use cannot take, is a fatal error that names the table file,
// the field and its kind.
FieldRef requireField(WorkArea& area, ErrorReporter& errors, std::string_view tableFile,
                      const NeededField& needed);
FieldRef requireTextField(WorkArea& area, ErrorReporter& errors,
                          std::string_view tableFile, std::string_view name);
FieldRef requireNumericField(WorkArea& area, ErrorReporter& errors,
                             std::string_view tableFile, std::string_view name);

}  // namespace norvel
