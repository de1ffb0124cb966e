// Values that the map, GPS and network outputs derive from a place of the
// place table: its name, its word count and size factor, and the fields and
// work areas through which they are read.
#pragma once

#include <string_view>

#include "platform/engine.h"
#include "run/input_tables.h"
#include "run/work_areas.h"
#include "run/run.h"

namespace norvel {

// What a place name is when its text holds no ", ".
enum class WithoutSeparator {
    Empty,      // the overlays and the track rows
    WholeText,  // the waypoint rows and the network files
};

// The part of the text before its first ", " (empty when the text begins
// with it); without a ", " as the rule says.
std::string_view placeName(std::string_view text, WithoutSeparator rule);

// The place table's fields, resolved once; a missing one ends the run.
struct PlaceFields {
    FieldRef latit;
    FieldRef longit;
    FieldRef postcode;
    FieldRef word;
    FieldRef varname;
    FieldRef count;
    FieldRef country;

    static PlaceFields of(const WorkArea& places);
};

// Word counts looked up in the word table through its index on
// `word`; a word table without a numeric `wordcount` ends the run.
class WordCounts {
public:
    explicit WordCounts(Run& run);

    // The integer part of `wordcount` of the record found by seeking the
    // upper-cased word text (the word without trailing blanks); 0 when none
    // is found, and for a blank word text. Whole number, no width.
    Number of(std::string_view wordText);

private:
    WorkArea& words_;
    FieldRef wordcount_;
};

// The natural logarithm of (word count + 1), with the decimals setting.
Number sizeFactor(const Number& wordCount, int decimalsSetting);

}  // namespace norvel
