/*
 * Builds the tables that the middle phases expect. Each helper selects a work area, creates an
 * empty table through createTableWithFields with "temp" as the go-between name, then appends one
 * blank record per input and sets its fields. Each one leaves its table in the current area.
 * PhaseRun ties a Run to a captured console, the recording reporter and the fixed date.
 */
#include "support/first_half_tables.h"

#include <stdexcept>

namespace norvel::testing {

void createTable(Engine& engine, int area, std::string_view name,
                 const std::vector<FieldRow>& fields) {
    // Selecting first makes the new table open in this area.
    engine.selectArea(area);
    createTableWithFields(engine, name, "temp", fields);
}

void openPlaceTable(Engine& engine, const std::vector<Place>& places) {
    createTable(engine, 3, "geo",
                {{"latit", 'n', 10, 5},
                 {"longit", 'n', 10, 5},
                 {"postcode", 'c', 120},
                 {"word", 'c', 200},
                 {"varname", 'c', 10},
                 {"count", 'n', 6},
                 {"country", 'c', 40}});
    WorkArea& table = engine.current();
    for (const Place& place : places) {
        table.appendBlank();
        // Both coordinates are stored with five decimals, like their fields.
        table.setNumber("latit", Number{place.latit, kNoWidth, 5});
        table.setNumber("longit", Number{place.longit, kNoWidth, 5});
        table.setText("postcode", place.postcode);
        table.setText("word", place.word);
        table.setText("varname", place.varname);
        table.setNumber("count", wholeNumber(place.count));
        table.setText("country", place.country);
    }
    table.goTop();
}

void openWordTable(Engine& engine, const std::vector<Word>& words) {
    createTable(engine, 2, "words",
                {{"word", 'c', 60}, {"wordcount", 'n', 8, 2}, {"varname", 'c', 10}});
    WorkArea& table = engine.current();
    for (const Word& word : words) {
        table.appendBlank();
        table.setText("word", word.word);
        table.setNumber("wordcount", Number{word.wordcount, kNoWidth, 2});
        table.setText("varname", word.varname);
    }
    table.createIndex("words", IndexKey::onField("word"));
}

void openMatrix(Engine& engine, const Matrix& matrix) {
    std::vector<FieldRow> fields;
    for (const std::string& name : matrix.fields) {
        fields.push_back({name, 'n', matrix.width, matrix.decimals});
    }
    createTable(engine, 1, "coocc", fields);
    WorkArea& table = engine.current();
    for (const auto& row : matrix.rows) {
        // A row shorter than the field list leaves its other fields blank; a longer one throws
        // before any record is appended for it.
        if (row.size() > matrix.fields.size()) throw std::logic_error("matrix row too long");
        table.appendBlank();
        for (std::size_t column = 0; column < row.size(); ++column) {
            table.setNumber(matrix.fields[column], Number{row[column], kNoWidth, matrix.decimals});
        }
    }
    table.goTop();
}

// Members are built in declaration order (screen_, errors, run), so the console and reporter exist
// before run is given them.
PhaseRun::PhaseRun() : run(screen_.console(), errors, systemFiles(), fixedDate) {}

PhaseRun::~PhaseRun() {
    try {
        // clearAll may end the run by throwing RunEnded, which must not escape a destructor.
        run.clearAll();
    } catch (const RunEnded&) {
        // Recorded in errors; nothing more to do on the way out.
    }
}

std::string PhaseRun::consoleText() { return screen_.text(); }

std::string linesOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

void openAmsterdamLeiden(Engine& engine) {
    // Row 1 (Amsterdam) is all zero; row 2 (Leiden) has 3 under V1, so V2's column sums to 0 + 0 =
    // 0.
    openMatrix(engine, Matrix{{"V1", "V2"}, {{0, 0}, {3, 0}}});
    openWordTable(engine, {{"AMSTERDAM, NETHERLANDS", 12, "V1"}, {"LEIDEN, NETHERLANDS", 3, "V2"}});
    openPlaceTable(engine, {Place::at(52.37022, 4.89517, "Amsterdam, Netherlands", "V1"),
                            Place::at(52.16017, 4.497, "Leiden, Netherlands", "V2")});
}

}  // namespace norvel::testing
