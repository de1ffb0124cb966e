// Phases 21-24: country by record number, merge, ranking and the percentile
// map file.
#include "run/city_merge.h"

#include <algorithm>
#include <string>
#include <vector>

#include "run/formats/capture.h"
#include "run/formats/finishing_copy.h"
#include "run/formats/number_text.h"
#include "run/outputs.h"
#include "run/text.h"
#include "run/work_areas.h"
#include "run/run_files.h"

namespace norvel {

namespace {

// A name that is blank or opens with a control byte names no city.
bool isNameless(std::string_view city) {
    const std::string_view name = trimRight(city);
    return name.empty() || static_cast<unsigned char>(name.front()) < 32;
}

// Walks the records that share the current record's city and country (in
// the "city" order), marking all but the first and giving the first the
// summed count; leaves the pointer on the next run.
void mergeRun(WorkArea& cities, const FieldRef& city, const FieldRef& country,
              const FieldRef& desc) {
    // The first record's name and country are held as strings so later records can be compared
    // with them after the pointer has moved.
    const std::string name(cities.text(city));
    const std::string place(cities.text(country));
    Number sum = cities.number(desc);
    const long first = cities.recordNumber();
    cities.skipRecords(1);
    // The run ends at the end of the order or at the first record whose city or country differs;
    // equal pairs sit together because the city order sorts by both.
    while (!cities.atEnd() && cities.text(city) == name && cities.text(country) == place) {
        sum = sum + cities.number(desc);
        cities.deleteRecord();
        cities.skipRecords(1);
    }
    const long reached = cities.recordNumber();
    cities.goToRecord(first);
    // The first record takes the sum only when its own count is above zero, otherwise 1: counts 2
    // and 3 give 5, counts 0 and 4 give 1.
    cities.setNumber(desc, cities.number(desc).value > 0 ? sum : wholeNumber(1));
    // Returning to reached leaves the pointer on the next run, which the caller's loop starts
    // from.
    cities.goToRecord(reached);
}

// The counts of every city, sorted, to count those at or below a value.
std::vector<double> sortedCounts(WorkArea& cities, const FieldRef& desc) {
    std::vector<double> counts;
    cities.forEachRecord([&] { counts.push_back(cities.number(desc).value); });
    std::sort(counts.begin(), counts.end());
    return counts;
}

std::string waypointRow(const WorkArea& cities, const FieldRef& latit, const FieldRef& longit,
                        const FieldRef& city, const FieldRef& desc, const FieldRef& percrank,
                        const FieldRef& width) {
    std::string row = "W,";
    row.append(trim(cities.text(latit))).append(",");
    row.append(trim(cities.text(longit))).append(",");
    row.append(trim(cities.text(city))).append(",");
    // The count follows "number = ", so a reader that takes the text after the first "=" gets the
    // count back.
    row.append("number = ").append(numberText(cities.number(desc))).append(",");
    row.append(percentileColour(cities.number(percrank).value)).append(",");
    row.append(numberText(cities.number(width))).append(",,");
    return row;
}

}  // namespace

// Bands are tested from the top and each includes its lower bound: 95 is fuchsia, 94.99 is pink,
// below 50 is blue.
std::string_view percentileColour(double percrank) {
    if (percrank >= 99) return "red";
    if (percrank >= 95) return "fuchsia";
    if (percrank >= 90) return "pink";
    if (percrank >= 75) return "orange";
    if (percrank >= 50) return "cyan";
    return "blue";
}

void copyPlaceCountries(Run& run) {
    Engine& engine = run.engine;
    engine.selectArea(kBuildingPlaceArea);
    engine.openTable(baseNameOf(kPlaceTable));
    const FieldRef placeCountry = engine.current().requireField("country");
    engine.selectArea(kBuildingCityArea);
    WorkArea& cities = engine.current();
    WorkArea& places = engine.area(kBuildingPlaceArea);
    const FieldRef country = cities.requireField("country");
    // Earlier relations are dropped so only the place area follows: city record n reads its
    // country from place record n, and a city without a matching place gets whatever the place
    // area shows then.
    cities.clearRelations();
    cities.setRelationByRecordNumber(kBuildingPlaceArea);
    cities.forEachRecord([&] { cities.setText(country, places.text(placeCountry)); });
}

void mergeCities(Run& run) {
    Engine& engine = run.engine;
    engine.selectArea(kBuildingCityArea);
    WorkArea& cities = engine.current();
    const FieldRef city = cities.requireField("city");
    const FieldRef country = cities.requireField("country");
    const FieldRef desc = cities.requireField("desc");
    // Nameless records are deleted and packed away before the index is built, so they neither
    // merge nor count in the ranking.
    cities.forEachRecord([&] { cities.deleteRecord(); },
                         [&] { return isNameless(cities.text(city)); });
    cities.packTable();

    // createIndex leaves the pointer on the first record of the city and country order, where the
    // merge loop begins.
    cities.createIndex(baseNameOf(kCityIndex), IndexKey::joined({"city", "country"}));
    while (!cities.atEnd()) mergeRun(cities, city, country, desc);
    cities.packTable();
}

void rankCities(Run& run) {
    Engine& engine = run.engine;
    engine.selectArea(kBuildingCityArea);
    WorkArea& cities = engine.current();
    const FieldRef desc = cities.requireField("desc");
    const FieldRef width = cities.requireField("width");
    const FieldRef percrank = cities.requireField("percrank");
    const int decimals = engine.decimals();

    cities.forEachRecord([&] { cities.setNumber(width, naturalLog(cities.number(desc), decimals)); });

    const std::vector<double> counts = sortedCounts(cities, desc);
    const Number cityCount = wholeNumber(static_cast<double>(cities.recordCount()));
    cities.forEachRecord([&] {
        const auto atOrBelow =
            std::upper_bound(counts.begin(), counts.end(), cities.number(desc).value);
        const Number rank = wholeNumber(100) * wholeNumber(static_cast<double>(atOrBelow - counts.begin()));
        cities.setNumber(percrank, divide(rank, cityCount, decimals));
    });
}

void writePercentileMap(Run& run) {
    Engine& engine = run.engine;
    beginCapture(run.channel);
    WorkArea& rows = engine.area(kBuildingGpsRowArea);
    // The map opens with the first row of the GPS row table, its header, trimmed on the right.
    rows.goTop();
    run.channel.printLine(trimRight(rows.text(rows.requireField("line"))));

    engine.selectArea(kBuildingCityArea);
    WorkArea& cities = engine.current();
    const FieldRef latit = cities.requireField("latit");
    const FieldRef longit = cities.requireField("longit");
    const FieldRef city = cities.requireField("city");
    const FieldRef desc = cities.requireField("desc");
    const FieldRef percrank = cities.requireField("percrank");
    const FieldRef width = cities.requireField("width");
    cities.goTop();
    // The negated key lists the largest counts first; createIndex also makes it the controlling
    // order, so forEachRecord writes the rows in that order.
    cities.createIndex(baseNameOf(kDescIndex), IndexKey::negated("desc"));
    cities.forEachRecord([&] {
        run.channel.printLine(waypointRow(cities, latit, longit, city, desc, percrank, width));
    });
    endCapture(run.channel);
    finishCapturedOutput(run, kPercentileMap, Replacements::Standard);
}

}  // namespace norvel
