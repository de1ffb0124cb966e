// Phases 4 and 6: the place table created, filled from the geocoder output,
// filtered, matched to words and reduced to one place per word.
#include "run/place_table.h"

#include <array>
#include <optional>
#include <string>

#include "platform/delimited_import.h"
#include "platform/field_rows.h"
#include "platform/files.h"
#include "run/input_checks.h"
#include "run/input_tables.h"
#include "run/run_files.h"
#include "run/text.h"
#include "run/work_areas.h"

namespace norvel {

namespace {

constexpr std::array<FieldRow, 7> kPlaceFields{{
    {"latit", 'n', 10, 5},
    {"longit", 'n', 10, 5},
    {"postcode", 'c', 120, 0},
    {"word", 'c', 200, 0},
    {"varname", 'c', 10, 0},
    {"count", 'n', 6, 0},
    {"country", 'c', 40, 0},
}};

// How much of a display text and of a variable name a place keeps.
constexpr std::size_t kDisplayTextKept = 80;
constexpr std::size_t kVariableNameKept = 10;

// The header row (its geocoded text begins with "name", lower case only)
// and every place at (0, 0), which includes the blank records of empty
// lines, are dropped.
void dropHeaderAndOrigin(WorkArea& places) {
    const FieldRef postcode = places.requireField("postcode");
    const FieldRef latit = places.requireField("latit");
    const FieldRef longit = places.requireField("longit");
    for (places.goTop(); !places.atEnd(); places.skipRecords()) {
        const bool header = trimRight(places.text(postcode)).starts_with("name");
        const bool atOrigin = places.number(latit).value == 0.0 && places.number(longit).value == 0.0;
        if (header || atOrigin) places.deleteRecord();
    }
    places.packTable();
}

// The country key of the first country-table record whose `country2`, or
// failing that whose `country`, equals the geocoded text (over the shorter
// of the two lengths). The table is left ordered by "country2".
std::optional<std::string> matchedCountryKey(WorkArea& countries, const FieldRef& country,
                                             std::string_view geocodedText) {
    if (countries.seekKey(geocodedText)) return std::string(countries.text(country));
    countries.openIndex("country");
    std::optional<std::string> key;
    if (countries.seekKey(geocodedText)) key = std::string(countries.text(country));
    countries.openIndex("country2");
    return key;
}

struct MatchFields {
    FieldRef postcode, placeWord, placeVarname;  // place table
    FieldRef country;                            // country table
    FieldRef wordVarname;                        // word table
    FieldRef displayWord;                        // word display table
};

MatchFields matchFields(Run& run) {
    WorkArea& places = run.engine.area(kPlaceArea);
    return {places.requireField("postcode"),
            places.requireField("word"),
            places.requireField("varname"),
            requireFieldFor(run.engine.area(kCountryArea), run.errors, "vq1.dbf",
                            {"country", FieldUse::Text}),
            requireFieldFor(run.engine.area(kWordArea), run.errors, "words.dbf",
                            {"varname", FieldUse::Text}),
            requireFieldFor(run.engine.area(kDisplayArea), run.errors, "words2.dbf",
                            {"word", FieldUse::Text})};
}

// Each place gets the display text and the variable name of the word its
// geocoded text matches; a place that matches no country key goes.
void matchPlaces(Run& run) {
    WorkArea& places = run.engine.area(kPlaceArea);
    WorkArea& countries = run.engine.area(kCountryArea);
    WorkArea& words = run.engine.area(kWordArea);
    WorkArea& display = run.engine.area(kDisplayArea);
    const MatchFields f = matchFields(run);

    for (places.goTop(); !places.atEnd(); places.skipRecords()) {
        const std::string geocodedText = upperCase(places.text(f.postcode));
        const std::optional<std::string> key = matchedCountryKey(countries, f.country, geocodedText);
        if (!key) {
            places.deleteRecord();
            continue;
        }
        words.seekKey(*key);
        const std::string variable(words.text(f.wordVarname));
        display.seekKey(variable);
        const std::string_view displayText = display.text(f.displayWord);
        places.setText(f.placeWord, displayText.substr(0, kDisplayTextKept));
        places.setText(f.placeVarname, std::string_view(variable).substr(0, kVariableNameKept));
    }
    places.packTable();
    countries.clearIndexes();
    countries.goTop();
}

// Of the places with the same word (byte for byte over the whole field)
// only the one from the earliest line stays.
void keepOnePlacePerWord(WorkArea& places) {
    const FieldRef word = places.requireField("word");
    places.createIndex(baseNameOf(kPlaceWordIndex), IndexKey::onField("word"));
    while (!places.atEnd()) {
        const std::string kept(places.text(word));
        places.skipRecords();
        while (!places.atEnd() && places.text(word) == kept) {
            places.deleteRecord();
            places.skipRecords();
        }
    }
    places.packTable();
    places.clearIndexes();
    places.goTop();
}

}  // namespace

void createPlaceTable(Run& run) {
    Engine& engine = run.engine;
    engine.selectArea(kPlaceArea);
    // The tables are created as whole new files that replace the earlier
    // ones at once.
    createTableWithFields(engine, baseNameOf(kPlaceTable), baseNameOf(kStructureTable), kPlaceFields);
}

void importPlaces(Run& run) {
    run.engine.selectArea(kPlaceArea);
    WorkArea& places = run.engine.current();
    appendFromDelimited(places, kGeocoderCopy);
    dropHeaderAndOrigin(places);
    const bool hadPlaces = places.recordCount() > 0;
    if (!hadPlaces) reportNoPlace(run);
    matchPlaces(run);
    // A country table without records has been reported by the input
    // checks as leaving no place to map.
    const bool countryKeys = run.engine.area(kCountryArea).recordCount() > 0;
    if (hadPlaces && countryKeys && places.recordCount() == 0) reportNoPlaceMatched(run);
    run.engine.selectArea(kPlaceArea);
    keepOnePlacePerWord(places);
}

}  // namespace norvel
