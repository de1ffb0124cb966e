// Phases 1 to 3: the normalised geocoder copy, the co-occurrence matrix
// (diagonal and export) and the sibling tables with their word counts.
#include "run/input_preparation.h"
#include "run/outputs.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "run/formats/capture.h"
#include "run/formats/finishing_copy.h"
#include "run/formats/line_ends.h"
#include "run/formats/number_text.h"
#include "run/input_checks.h"
#include "run/input_tables.h"
#include "run/text.h"
#include "run/work_areas.h"
#include "run/run_files.h"

namespace norvel {

namespace {

constexpr std::string_view kMatrixFile = "coocc.dbf";

// A matrix column that cannot take part: its cells are not numbers. It is
// reported once; its diagonal cell is left as it is and its cells are
// exported as the text they hold.
void reportTextColumns(Run& run, const std::vector<FieldRef>& columns, WorkArea& matrix) {
    for (const FieldRef& column : columns) {
        if (column.numeric) continue;
        const std::string name = matrix.fieldName(column.index + 1);
        const char type = matrix.table().fieldSpec(column.index).type;
        run.errors.report(RunError{
            ErrorCode::CellNotReadable,
            "co-occurrence matrix \"" + std::string(kMatrixFile) + "\": column \"" + name +
                "\" is " + fieldKindText(type) + ", not a number; its diagonal is left as it is "
                "and its cells are exported as they stand",
            Severity::Recoverable, "column " + name + " of " + std::string(kMatrixFile)});
    }
}

// A column name given to a second field: cells read by that name come
// from the first field of the name only. Reported once per name.
void reportRepeatedNames(Run& run, WorkArea& matrix) {
    std::set<std::string> names;
    for (int position = 1; position <= matrix.fieldCount(); ++position) {
        const std::string name = matrix.fieldName(position);
        if (names.insert(upperCase(trimRight(name))).second) continue;
        run.errors.report(RunError{
            ErrorCode::CellNotReadable,
            "co-occurrence matrix \"" + std::string(kMatrixFile) + "\": column \"" + name +
                "\" is given twice; its cells are read from the first column of that name",
            Severity::Recoverable, "column " + name + " of " + std::string(kMatrixFile)});
    }
}

// Field k of record k is the diagonal cell of variable k, found by its
// position. A record beyond the last field has no diagonal cell: reported,
// and the run goes on.
void zeroDiagonal(Run& run, WorkArea& matrix) {
    int k = 1;
    for (matrix.goTop(); !matrix.atEnd(); matrix.skipRecords(), ++k) {
        const std::optional<FieldRef> cell = matrix.fieldAt(k);
        if (!cell) {
            run.errors.report(RunError{
                ErrorCode::CellNotReadable,
                "co-occurrence matrix \"" + std::string(kMatrixFile) + "\": record " +
                    std::to_string(k) + " has no diagonal cell, the matrix has only " +
                    std::to_string(matrix.fieldCount()) + " columns; the record is left as it is",
                Severity::Recoverable, "diagonal of " + std::string(kMatrixFile)});
            continue;
        }
        if (cell->numeric) matrix.setNumber(*cell, wholeNumber(0));
    }
}

// One line per record, its cells in field order joined by ",".
// Into the capture begun by the caller.
void exportMatrix(Run& run, WorkArea& matrix, const std::vector<FieldRef>& columns) {
    const Table& table = matrix.table();  // the columns are its own
    std::string line;
    for (matrix.goTop(); !matrix.atEnd(); matrix.skipRecords()) {
        line.clear();
        const long record = matrix.recordNumber();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) line += ',';
            if (columns[c].numeric) {
                appendStoredNumberText(line, table, record, columns[c]);
            } else {
                line += trim(matrix.text(columns[c]));
            }
        }
        run.channel.printLine(line);
    }
    run.channel.printLine();
    endCapture(run.channel);
}

std::vector<FieldRef> columnsInOrder(const WorkArea& matrix) {
    std::vector<FieldRef> columns;
    for (int position = 1; position <= matrix.fieldCount(); ++position) {
        if (auto column = matrix.fieldAt(position)) columns.push_back(*column);
    }
    return columns;
}

void upperCaseInPlace(WorkArea& table, const FieldRef& field) {
    for (table.goTop(); !table.atEnd(); table.skipRecords()) {
        const std::string_view text = table.text(field);
        const std::string upper = upperCase(text);
        if (upper != text) table.setText(field, upper);
    }
}

// The number of country-table records whose key, without trailing blanks,
// equals the word. All of them lie among the keys that begin with the word,
// which the seek reaches first.
long countryRecordsOf(WorkArea& countries, const FieldRef& country, std::string_view word) {
    long n = 0;
    if (!countries.seekKey(word)) return 0;
    for (; !countries.atEnd(); countries.skipRecords()) {
        const std::string_view key = countries.text(country);
        if (!key.starts_with(word)) break;
        if (trimRight(key) == word) ++n;
    }
    return n;
}

struct WordFields {
    FieldRef word, wordcount;
};

void storeWordCounts(WorkArea& words, const WordFields& fields, WorkArea& countries,
                     const FieldRef& country) {
    for (words.goTop(); !words.atEnd(); words.skipRecords()) {
        const std::string word(trimRight(words.text(fields.word)));
        words.setNumber(fields.wordcount, wholeNumber(static_cast<double>(
                                              countryRecordsOf(countries, country, word))));
    }
}

}  // namespace

// Without its copy the run would import no place and still complete: the
// copy that cannot be written ends the run before any output is replaced.
void normaliseGeocoderOutput(Run& run) {
    // A geocoder output that cannot be opened is taken as empty, as a missing
    // one is: the run goes on without places and says why once it has none.
    const Status copied = normaliseLineEnds(run.files, "geo.txt", kGeocoderCopy, &run.vars.geocoderRead);
    if (copied.ok()) return;
    reportFatal(run.errors, ErrorCode::CannotWriteOutput,
                copied.toString() + "; the places of \"geo.txt\" cannot be read without \"geo2.txt\"",
                "geo2.txt");
}

void prepareCooccurrenceMatrix(Run& run) {
    run.vars.vcoocc = cooccurrenceMatrixPresent(run);  // the rule the input checks applied
    if (!run.vars.vcoocc) return;

    run.engine.selectArea(kMatrixArea);
    run.engine.openTable(baseNameOf(kMatrixTable));
    WorkArea& matrix = run.engine.current();
    const std::vector<FieldRef> columns = columnsInOrder(matrix);
    reportTextColumns(run, columns, matrix);
    reportRepeatedNames(run, matrix);
    zeroDiagonal(run, matrix);
    FollowedCapture capture(run.channel, kMatrixExport, Replacements::Standard);
    exportMatrix(run, matrix, columns);
    run.engine.closeTable();
    finishFollowedOutput(run, kMatrixExport, capture);
    run.engine.openTable(baseNameOf(kMatrixTable));
}

void prepareSiblingTables(Run& run) {
    Engine& engine = run.engine;
    // The input checks have found every needed field before the run changed
    // anything; the fields are resolved here before any of the three tables
    // is changed all the same.
    engine.selectArea(kWordArea);
    engine.openTable(baseNameOf(kWordTable));
    WorkArea& words = engine.current();
    const WordFields wordFields{
        requireFieldFor(words, run.errors, "words.dbf", "word", FieldUse::Text),
        requireFieldFor(words, run.errors, "words.dbf", "wordcount", FieldUse::Number)};
    requireFieldFor(words, run.errors, "words.dbf", "varname", FieldUse::Text);

    engine.selectArea(kCountryArea);
    engine.openTable(baseNameOf(kCountryTable));
    WorkArea& countries = engine.current();
    const FieldRef country =
        requireFieldFor(countries, run.errors, "vq1.dbf", "country", FieldUse::Text);
    const FieldRef country2 =
        requireFieldFor(countries, run.errors, "vq1.dbf", "country2", FieldUse::Text);

    engine.selectArea(kDisplayArea);
    engine.openTable(baseNameOf(kDisplayTable));
    WorkArea& display = engine.current();
    requireFieldFor(display, run.errors, "words2.dbf", "varname", FieldUse::Text);
    requireFieldFor(display, run.errors, "words2.dbf", "word", FieldUse::Text);

    engine.selectArea(kWordArea);
    words.createIndex(baseNameOf(kWordIndex), IndexKey::onField("word"));

    engine.selectArea(kCountryArea);
    upperCaseInPlace(countries, country);
    countries.createIndex(baseNameOf(kCountryIndex), IndexKey::onField("country"));
    upperCaseInPlace(countries, country2);
    countries.createIndex(baseNameOf(kCountry2Index), IndexKey::onField("country2"));
    countries.openIndex("country");

    engine.selectArea(kDisplayArea);
    display.createIndex(baseNameOf(kVarnameIndex), IndexKey::onField("varname"));

    engine.selectArea(kWordArea);
    storeWordCounts(words, wordFields, countries, country);

    engine.selectArea(kCountryArea);
    countries.openIndex("country2");
}

}  // namespace norvel
