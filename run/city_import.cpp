// Phases 17-20: the GPS input file read back into the GPS row table and the
// city table.
#include "run/city_import.h"

#include <array>

#include "platform/field_rows.h"
#include "platform/files.h"
#include "platform/fixed_import.h"
#include "run/formats/line_ends.h"
#include "run/run_files.h"
#include "run/text.h"
#include "run/work_areas.h"

namespace norvel {

namespace {

// The city table's fields, in the order that fixes the table's layout.
constexpr std::array<FieldRow, 18> kCityFields{{
    {"latit", 'c', 10, 0},     {"longit", 'c', 10, 0},    {"city", 'c', 40, 0},
    {"country", 'c', 40, 0},   {"desc", 'n', 5, 0},       {"width", 'n', 5, 2},
    {"percrank", 'n', 6, 2},   {"observed", 'n', 9, 3},   {"expected", 'n', 9, 3},
    {"residual", 'n', 9, 3},   {"percent", 'n', 9, 3},    {"zscore", 'n', 9, 3},
    {"zaverage", 'n', 9, 3},   {"zperc", 'n', 9, 4},      {"observed6", 'n', 9, 3},
    {"expected6", 'n', 9, 3},  {"zscore6", 'n', 9, 3},    {"zaverage6", 'n', 9, 3},
}};

constexpr std::array<FieldRow, 1> kGpsRowFields{{{"line", 'c', 150, 0}}};

// A blank row, or one that begins with a control byte: no GPS row.
bool isBlankRow(std::string_view line) {
    const std::string_view row = trimRight(line);
    return row.empty() || static_cast<unsigned char>(row.front()) < 32;
}

bool isTrackRow(std::string_view line) { return line.substr(0, 2) == "T,"; }

// The city table's fields that a waypoint row fills.
struct WaypointCityFields {
    FieldRef latit, longit, city, desc;
};

void appendCity(WorkArea& cities, const WaypointCityFields& f, const WaypointRow& row) {
    cities.appendBlank();
    cities.setText(f.latit, row.latitude);
    cities.setText(f.longit, row.longitude);
    cities.setNumber(f.desc, parseNumber(row.count));
    cities.setText(f.city, cleanCityName(row.name));
}

}  // namespace

WaypointRow splitWaypointRow(std::string_view row) {
    std::array<std::string_view, 5> columns{};
    std::size_t start = 0;
    for (std::string_view& column : columns) {
        const std::size_t comma = row.find(',', start);
        if (comma == std::string_view::npos) break;
        column = row.substr(start, comma - start);
        start = comma + 1;
    }
    std::string_view count = columns[4];
    if (const std::size_t equals = count.find('='); equals != std::string_view::npos) {
        count.remove_prefix(equals + 1);
    }
    return {std::string(columns[1]), std::string(columns[2]), std::string(columns[3]),
            std::string(count)};
}

std::string cleanCityName(std::string_view name) {
    while (!name.empty() && static_cast<unsigned char>(name.front()) < 'A') name.remove_prefix(1);
    return name.empty() ? std::string(" ") : std::string(name);
}

// The second half of the run builds its cities from this copy alone: one
// that cannot be written ends the run rather than leave it without cities.
void normaliseGpsInput(Run& run) {
    const Status copied = normaliseLineEnds(run.files, kGpsInputFile, kGpsInputCopy);
    if (copied.ok()) return;
    // A read of "inp_gps.txt" that failed, or a copy that could not be written.
    const ErrorCode code = copied.action() == "read" ? ErrorCode::CannotReadFile : ErrorCode::CannotWriteOutput;
    reportFatal(run.errors, code,
                copied.toString() + "; the city table is built from \"" + std::string(kGpsInputCopy) + "\"",
                std::string(kGpsInputCopy));
}

void importGpsRows(Run& run) {
    Engine& engine = run.engine;
    engine.selectArea(kBuildingGpsRowArea);
    // Each table is created as a whole new file that replaces the earlier
    // one at once: the earlier file stays until then.
    engine.createStructureTable(baseNameOf(kStructureTable));
    appendFieldRows(engine.current(), kGpsRowFields);
    engine.createTableFrom(baseNameOf(kGpsRowTable), baseNameOf(kStructureTable));
    // The blank rows, which the waypoint parse deletes and packs away, are
    // not taken in at all: a large GPS file is then held only once.
    appendFromFixed(engine.current(), kGpsInputCopy, [](std::string_view row) {
        return !isBlankRow(row.substr(0, static_cast<std::size_t>(kGpsRowFields[0].width)));
    });
}

std::span<const FieldRow> cityTableFields() { return kCityFields; }

void createCityTable(Run& run) {
    Engine& engine = run.engine;
    engine.selectArea(kBuildingCityArea);
    engine.openTable(baseNameOf(kStructureTable));
    WorkArea& structure = engine.current();
    structure.forEachRecord([&] { structure.deleteRecord(); });
    structure.packTable();
    appendFieldRows(structure, kCityFields);
    engine.createTableFrom(baseNameOf(kCityTable), baseNameOf(kStructureTable));
}

void parseWaypointRows(Run& run) {
    Engine& engine = run.engine;
    WorkArea& rows = engine.area(kBuildingGpsRowArea);
    WorkArea& cities = engine.area(kBuildingCityArea);
    engine.selectArea(kBuildingGpsRowArea);
    const FieldRef line = rows.requireField("line");
    rows.forEachRecord([&] { rows.deleteRecord(); }, [&] { return isBlankRow(rows.text(line)); });
    rows.packTable();

    const WaypointCityFields fields{cities.requireField("latit"), cities.requireField("longit"),
                                    cities.requireField("city"), cities.requireField("desc")};
    rows.goTop();
    rows.skipRecords(1);  // the GPS header row
    while (!rows.atEnd() && !isTrackRow(rows.text(line))) {
        appendCity(cities, fields, splitWaypointRow(rows.text(line)));
        rows.skipRecords(1);
    }
}

}  // namespace norvel
