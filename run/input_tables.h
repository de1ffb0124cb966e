// The fields that the run needs of its input tables.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/engine.h"
#include "run/field_kinds.h"

namespace norvel {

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

}  // namespace norvel
