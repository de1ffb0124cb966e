#include "run/place_values.h"

#include <cmath>

#include "run/text.h"

namespace norvel {

std::string_view placeName(std::string_view text, WithoutSeparator rule) {
    const auto separator = text.find(", ");
    if (separator != std::string_view::npos) return text.substr(0, separator);
    return rule == WithoutSeparator::WholeText ? text : std::string_view{};
}

PlaceFields PlaceFields::of(const WorkArea& places) {
    return PlaceFields{
        places.requireField("latit"),   places.requireField("longit"),
        places.requireField("postcode"), places.requireField("word"),
        places.requireField("varname"), places.requireField("count"),
        places.requireField("country"),
    };
}

WordCounts::WordCounts(Run& run)
    : words_(run.engine.area(kWordArea)),
      wordcount_(requireFieldFor(words_, run.errors, "words.dbf", "wordcount", FieldUse::Number)) {}

Number WordCounts::of(std::string_view wordText) {
    const std::string_view text = trimRight(wordText);
    // A blank text names no word: sought, it would match the first key
    // over zero characters and take another word's count.
    if (text.empty()) {
        words_.goToRecord(0);
        return wholeNumber(0);
    }
    // Not found leaves the table at its end, where the count reads 0.
    words_.seekKey(upperCase(text));
    return wholeNumber(std::trunc(words_.number(wordcount_).value));
}

Number sizeFactor(const Number& wordCount, int decimalsSetting) {
    return naturalLog(wordCount + wholeNumber(1), decimalsSetting);
}

}  // namespace norvel
