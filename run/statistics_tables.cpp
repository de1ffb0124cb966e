/*
 * Resolves the city table's fields in one call and gives the tail two ways into its tables:
 * printing the GPS header row and ordering the cities by descending count.
 */
#include "run/statistics_tables.h"
#include "run/run_files.h"

#include "run/text.h"

namespace norvel {

StatisticsCityFields StatisticsCityFields::of(const WorkArea& cities) {
    return StatisticsCityFields{
        cities.requireField("latit"),    cities.requireField("longit"),
        cities.requireField("city"),     cities.requireField("country"),
        cities.requireField("desc"),     cities.requireField("observed"),
        cities.requireField("expected"), cities.requireField("residual"),
        cities.requireField("observed6"), cities.requireField("expected6"),
    };
}

void printGpsHeaderRow(Run& run) {
    run.engine.selectArea(kStatisticsGpsRowArea);
    WorkArea& rows = run.engine.current();
    // Rewinds first so the header comes from the first record, wherever the pointer stood.
    rows.goTop();
    run.channel.printLine(trimRight(rows.text(rows.requireField("line"))));
}

WorkArea& orderCitiesByCount(Run& run) {
    run.engine.selectArea(kStatisticsCityArea);
    WorkArea& cities = run.engine.current();
    cities.goTop();
    // Negating desc lets the index's ascending order run from the largest count down.
    cities.createIndex(baseNameOf(kDescIndex), IndexKey::negated("desc"));
    return cities;
}

}  // namespace norvel
