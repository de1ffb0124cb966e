// Fixture tables for the run's statistics tail, made through the engine as
// the run makes them: the city table "ucities.dbf" with its eighteen fields
// in the state that the observed and expected sums leave, the GPS row table
// "lines.dbf" and the country table "vq1.dbf".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine.h"
#include "platform/field_rows.h"
#include "run/city_import.h"

namespace norvel::testing {

inline constexpr std::string_view kGpsHeaderRow =
    "type,latitude,longitude,name,desc,color,n,width,end_track";

// A city as the run leaves it after the observed and expected sums. The I3
// sums, the residual and the z values are written only when given;
// otherwise their fields stay blank (as a field overflow leaves them).
struct CityRecord {
    std::string latit;
    std::string longit;
    std::string city;
    std::string country;
    double desc = 0;
    std::optional<double> observed;
    std::optional<double> expected;
    std::optional<double> residual;
    double observed6 = 0;
    double expected6 = 0;
    bool deleted = false;
    std::optional<double> zscore;
    std::optional<double> zaverage;
    std::optional<double> zperc;
    std::optional<double> zscore6;
    std::optional<double> zaverage6;
};

// A city with its sums, its residual and no z value.
inline CityRecord cityRecord(std::string latit, std::string longit, std::string city,
                             std::string country, double desc, double observed = 0,
                             double expected = 0, double residual = 0, double observed6 = 0,
                             double expected6 = 0) {
    CityRecord record;
    record.latit = std::move(latit);
    record.longit = std::move(longit);
    record.city = std::move(city);
    record.country = std::move(country);
    record.desc = desc;
    record.observed = observed;
    record.expected = expected;
    record.residual = residual;
    record.observed6 = observed6;
    record.expected6 = expected6;
    return record;
}

inline void setIfGiven(WorkArea& area, std::string_view field, std::optional<double> value) {
    if (value) area.setNumber(field, Number{*value, kNoWidth, 4});
}

inline void appendCity(WorkArea& cities, const CityRecord& city) {
    cities.appendBlank();
    cities.setText("latit", city.latit);
    cities.setText("longit", city.longit);
    cities.setText("city", city.city);
    cities.setText("country", city.country);
    cities.setNumber("desc", Number{city.desc, kNoWidth, 0});
    setIfGiven(cities, "observed", city.observed);
    setIfGiven(cities, "expected", city.expected);
    setIfGiven(cities, "residual", city.residual);
    cities.setNumber("observed6", Number{city.observed6, kNoWidth, 3});
    cities.setNumber("expected6", Number{city.expected6, kNoWidth, 3});
    setIfGiven(cities, "zscore", city.zscore);
    setIfGiven(cities, "zaverage", city.zaverage);
    setIfGiven(cities, "zperc", city.zperc);
    setIfGiven(cities, "zscore6", city.zscore6);
    setIfGiven(cities, "zaverage6", city.zaverage6);
    if (city.deleted) cities.deleteRecord();
}

// Writes "ucities.dbf" and opens it as the observed and expected sums leave
// it: in area 3, in physical order, area 3 current.
inline void writeCityTable(Engine& engine, const std::vector<CityRecord>& cities) {
    engine.selectArea(9);
    createTableWithFields(engine, "ucities", "temp", cityTableFields());
    for (const CityRecord& city : cities) appendCity(engine.current(), city);
    engine.closeTable();
    engine.selectArea(3);
    engine.openTable("ucities");
}

// Writes "lines.dbf": the GPS header row, then the given rows; closed.
inline void writeGpsRowTable(Engine& engine, const std::vector<std::string>& rows = {}) {
    static constexpr FieldRow kLine[] = {{"line", 'c', 150, 0}};
    const int previous = engine.selectedArea();
    engine.selectArea(9);
    createTableWithFields(engine, "lines", "temp", kLine);
    WorkArea& lines = engine.current();
    lines.appendBlank();
    lines.setText("line", kGpsHeaderRow);
    for (const std::string& row : rows) {
        lines.appendBlank();
        lines.setText("line", row);
    }
    engine.closeTable();
    engine.selectArea(previous);
}

}  // namespace norvel::testing
