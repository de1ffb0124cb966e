// Phases 25-26: observed and expected indicator sums per city.
#include "run/observed_expected.h"
#include "run/run_files.h"

#include "run/field_kinds.h"
#include "run/text.h"
#include "run/work_areas.h"

namespace norvel {

namespace {

// Where an indicator's values are read from and written to.
struct Indicator {
    std::string_view source;    // field of the country table
    std::string_view observed;  // fields of the city table
    std::string_view expected;
};

constexpr Indicator kI3{"i3f", "observed", "expected"};
constexpr Indicator kR6{"r6f", "observed6", "expected6"};

Number sumOf(WorkArea& area, const FieldRef& field) {
    Number sum = wholeNumber(0);
    area.forEachRecord([&] { sum = sum + area.number(field); });
    return sum;
}

// Opens the city table in its area and gives the sum of its counts.
Number openCities(Engine& engine) {
    engine.selectArea(kStatisticsCityArea);
    engine.openTable(baseNameOf(kCityTable));
    WorkArea& cities = engine.current();
    cities.goTop();
    return sumOf(cities, cities.requireField("desc"));
}

// Opens the country table in its area, clears its deletion marks, gives the
// indicator's total and leaves it ordered by the index "country".
Number openCountries(Engine& engine, const Indicator& indicator) {
    engine.selectArea(kStatisticsCountryArea);
    engine.openTable(baseNameOf(kCountryTable));
    WorkArea& countries = engine.current();
    requireFieldFor(countries, engine.errors(), "vq1.dbf", "country", FieldUse::Text);
    const FieldRef source =
        requireFieldFor(countries, engine.errors(), "vq1.dbf", indicator.source, FieldUse::Number);
    countries.forEachRecord([&] { countries.recallRecord(); });
    const Number total = sumOf(countries, source);
    countries.createIndex(baseNameOf(kCountryIndex), IndexKey::onField("country"));
    return total;
}

// The sum of the indicator over the country-table records whose key,
// without trailing blanks, is exactly the match key.
Number observedSum(WorkArea& countries, const FieldRef& key, const FieldRef& source,
                   const std::string& matchKey) {
    Number sum = wholeNumber(0);
    countries.seekKey(matchKey);
    while (!countries.atEnd() && trimRight(countries.text(key)) == matchKey) {
        sum = sum + countries.number(source);
        countries.skipRecords(1);
    }
    return sum;
}

// Stores the observed and expected sums of every city.
void storeSums(Run& run, const Indicator& indicator, const Number& total, const Number& descTotal) {
    Engine& engine = run.engine;
    WorkArea& countries = engine.area(kStatisticsCountryArea);
    const FieldRef key = countries.requireField("country");
    const FieldRef source = countries.requireField(indicator.source);
    engine.selectArea(kStatisticsCityArea);
    WorkArea& cities = engine.current();
    const FieldRef city = cities.requireField("city");
    const FieldRef country = cities.requireField("country");
    const FieldRef desc = cities.requireField("desc");
    const FieldRef observed = cities.requireField(indicator.observed);
    const FieldRef expected = cities.requireField(indicator.expected);
    cities.forEachRecord([&] {
        cities.setNumber(expected, divide(cities.number(desc) * total, descTotal, engine.decimals()));
        const std::string matchKey = cityMatchKey(cities.text(city), cities.text(country));
        cities.setNumber(observed, observedSum(countries, key, source, matchKey));
    });
}

// Relative deviation and Pearson residual from the stored sums; a city
// without an observed sum is marked deleted.
void storeDeviations(Run& run) {
    WorkArea& cities = run.engine.area(kStatisticsCityArea);
    const int decimals = run.engine.decimals();
    const FieldRef observed = cities.requireField("observed");
    const FieldRef expected = cities.requireField("expected");
    const FieldRef percent = cities.requireField("percent");
    const FieldRef residual = cities.requireField("residual");
    cities.forEachRecord([&] {
        const Number expectedValue = cities.number(expected);
        const Number difference = cities.number(observed) - expectedValue;
        cities.setNumber(percent, divide(difference, expectedValue, decimals));
        cities.setNumber(residual, divide(difference, squareRoot(expectedValue, decimals), decimals));
        if (cities.number(observed).value == 0) cities.deleteRecord();
    });
}

// Marks deleted every city whose stored observed sum is 0.
void markUnobserved(WorkArea& cities, std::string_view observedField) {
    const FieldRef observed = cities.requireField(observedField);
    cities.forEachRecord([&] { cities.deleteRecord(); },
                         [&] { return cities.number(observed).value == 0; });
}

}  // namespace

std::string cityMatchKey(std::string_view city, std::string_view country) {
    std::string key(trimRight(city));
    key.append(", ").append(trimRight(country));
    return upperCase(key);
}

void computeI3Sums(Run& run) {
    Engine& engine = run.engine;
    engine.closeAllTables();
    run.vars.desc_tot = openCities(engine);
    run.vars.i3f_tot = openCountries(engine, kI3);
    storeSums(run, kI3, run.vars.i3f_tot, run.vars.desc_tot);
    storeDeviations(run);
    engine.closeAllTables();
}

void computeR6Sums(Run& run) {
    Engine& engine = run.engine;
    run.vars.desc_tot = openCities(engine);
    run.vars.r6f_tot = openCountries(engine, kR6);
    storeSums(run, kR6, run.vars.r6f_tot, run.vars.desc_tot);
    markUnobserved(engine.area(kStatisticsCityArea), kR6.observed);
}

}  // namespace norvel
