// Input preparation: the normalised geocoder copy, the co-occurrence matrix
// (diagonal and export) and the sibling tables (upper-cased keys, indexes,
// word counts), checked on the bytes they leave in the working folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run/input_checks.h"
#include "run/input_preparation.h"
#include "run/text.h"
#include "support/dbf_fixture.h"
#include "support/first_half_tables.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::DbfFile;
using testing::DbfRow;
using testing::numberField;
using testing::PhaseRun;
using testing::readBytes;
using testing::TempFolder;
using testing::textField;
using testing::writeBytes;
using testing::writeDbf;

// Case-insensitive containment: both sides go through upperCase, so an error text that writes
// "GEO2.TXT" still mentions "geo2.txt".
bool mentions(std::string_view text, std::string_view name) {
    return upperCase(text).find(upperCase(name)) != std::string::npos;
}

// ---------------------------------------------------------------- phase 1

TEST(GeocoderCopy, LineEndsBecomeCrLfAndAMissingFileGivesAnEmptyCopy) {
    TempFolder folder;
    PhaseRun phase;
    // The source mixes a bare line feed, a carriage return plus line feed, and a last line with
    // trailing blanks and no line end. In the expected copy each ending is one CR LF (the existing
    // pair is not doubled), the trailing blanks are gone and no line end follows the last line.
    writeBytes("geo.txt", "latitude,longitude,name\n1,2,\"A, B\"\r\n3,4,C   ");
    normaliseGeocoderOutput(phase.run);
    EXPECT_EQ(readBytes("geo2.txt"), "latitude,longitude,name\r\n1,2,\"A, B\"\r\n3,4,C");

    // With geo.txt gone the copy is still written, now empty, so the geo2.txt from the first call
    // does not survive.
    std::filesystem::remove("geo.txt");
    normaliseGeocoderOutput(phase.run);
    EXPECT_EQ(readBytes("geo2.txt"), "");
}

// A name taken by a folder that holds a file: no file can take its place.
void blockWithFolder(const std::string& name) {
    // The folder gets a file so it is not empty: it cannot simply be removed and then replaced by
    // a file of that name.
    std::filesystem::create_directory(name);
    writeBytes(std::filesystem::path(name) / "keep", "x");
}

TEST(GeocoderCopy, ACopyThatCannotBeWrittenEndsTheRunNamingIt) {
    TempFolder folder;
    PhaseRun phase;
    writeBytes("geo.txt", "latitude,longitude,name\n1,2,A\n");
    blockWithFolder("geo2.txt");

    EXPECT_THROW(normaliseGeocoderOutput(phase.run), RunEnded)
        << "the run would go on with no places and report success";

    // Exactly one report, and it is fatal: the failed write is both recorded and turned into
    // RunEnded.
    ASSERT_EQ(phase.errors.errors.size(), 1u);
    const RunError& error = phase.errors.errors[0];
    EXPECT_EQ(error.code, ErrorCode::CannotWriteOutput);
    EXPECT_EQ(error.severity, Severity::Fatal);
    EXPECT_TRUE(mentions(error.text, "geo2.txt")) << error.text;
}

// ---------------------------------------------------------------- phase 2

// Three variables, diagonal 4, 7 and 1; V2 has two decimals; blank cells.
DbfFile threeByThree() {
    DbfFile matrix;
    matrix.fields = {numberField("V1", 5), numberField("V2", 8, 2), numberField("V3", 4)};
    // Row 1's V3 and row 3's V1 are blank; the diagonal cells are "4", "7.00" and "1".
    matrix.rows = {DbfRow{{"4", "12.00", ""}}, DbfRow{{"3", "7.00", "-2"}}, DbfRow{{"", "5.50", "1"}}};
    return matrix;
}

TEST(CooccurrenceMatrix, DiagonalIsSetToZeroInTheFileAndTheMatrixIsExported) {
    TempFolder folder;
    PhaseRun phase;
    const DbfFile original = threeByThree();
    writeDbf("coocc.dbf", original);

    prepareCooccurrenceMatrix(phase.run);

    EXPECT_TRUE(phase.run.vars.vcoocc);
    // The export is comma-separated with line feeds and no header. Diagonal cells become 0 (V2
    // keeps its two decimals as "0.00"), blank cells are written as 0 and padded values lose their
    // blanks.
    EXPECT_EQ(readBytes("coocc.txt"), "0,12.00,0\n3,0.00,-2\n0,5.50,0\n");
    // The matrix is open again in area 1 at its first record, so a later step reads it from the
    // top.
    WorkArea& matrix = phase.run.engine.area(1);
    ASSERT_TRUE(matrix.hasTable()) << "the matrix is open again in area 1";
    EXPECT_EQ(matrix.recordNumber(), 1);
    // Tables are closed first so the file on disk holds every change before its bytes are read.
    phase.run.engine.closeAllTables();

    // Only the header date (set to a fixed date by the helper) and the three diagonal cells differ
    // from the original. The blank off-diagonal cells stay blank in the file, though the export
    // shows them as 0.
    DbfFile expected = testing::changedOnFixedDate(original);
    expected.rows[0].cells[0] = "0";
    expected.rows[1].cells[1] = "0.00";
    expected.rows[2].cells[2] = "0";
    EXPECT_EQ(readBytes("coocc.dbf"), testing::dbfBytes(expected));
    EXPECT_TRUE(phase.errors.errors.empty());
}

TEST(CooccurrenceMatrix, WithoutTheMatrixNothingIsWrittenAndAnOlderExportStays) {
    TempFolder folder;
    PhaseRun phase;
    // The flag starts true so the test shows the step clears it when coocc.dbf is absent.
    phase.run.vars.vcoocc = true;
    writeBytes("coocc.txt", "1,2\n2,1\n");

    prepareCooccurrenceMatrix(phase.run);

    EXPECT_FALSE(phase.run.vars.vcoocc);
    // An export from an earlier run is left as it was, not emptied.
    EXPECT_EQ(readBytes("coocc.txt"), "1,2\n2,1\n");
    // No scratch file is left behind either.
    EXPECT_FALSE(std::filesystem::exists("temp.txt"));
    EXPECT_FALSE(phase.run.engine.area(1).hasTable());
}

// The one decision the input checks and the matrix step share: only a name
// that is not there at all means no matrix. Any other form of the name is a
// matrix, which then cannot be opened and ends the run.
TEST(CooccurrenceMatrix, OnlyANameThatIsNotThereMeansNoMatrix) {
    // What a case builds at the name coocc.dbf, and whether cooccurrenceMatrixPresent must call it
    // a matrix.
    struct PresenceCase {
        const char* what;
        std::function<void()> make;
        bool present;
    };
    const std::vector<PresenceCase> cases = {
        {"no such name", [] {}, false},
        {"a table", [] { writeDbf("coocc.dbf", threeByThree()); }, true},
        {"a folder", [] { std::filesystem::create_directory("coocc.dbf"); }, true},
        {"a named pipe", [] { ASSERT_EQ(::mkfifo("coocc.dbf", 0644), 0); }, true},
        {"a link to nothing", [] { std::filesystem::create_symlink("gone.dbf", "coocc.dbf"); }, true},
        {"a link loop",
         [] {
             std::filesystem::create_symlink("loop", "coocc.dbf");
             std::filesystem::create_symlink("coocc.dbf", "loop");
         },
         true},
    };
    // Each case gets its own empty folder and run, so a name made by one case cannot leak into the
    // next.
    for (const PresenceCase& c : cases) {
        TempFolder folder;
        PhaseRun phase;
        c.make();
        EXPECT_EQ(cooccurrenceMatrixPresent(phase.run), c.present) << c.what;
        // The real table opens normally. Every other present form must end the run with a single
        // CannotOpenTable report naming coocc.dbf.
        if (c.present && c.what != std::string("a table")) {
            EXPECT_THROW(prepareCooccurrenceMatrix(phase.run), RunEnded) << c.what;
            ASSERT_EQ(phase.errors.errors.size(), 1u) << c.what;
            EXPECT_EQ(phase.errors.errors[0].code, ErrorCode::CannotOpenTable) << c.what;
            EXPECT_TRUE(mentions(phase.errors.errors[0].text, "coocc.dbf")) << c.what;
        }
    }
}

TEST(CooccurrenceMatrix, AnExportThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    TempFolder folder;
    PhaseRun phase;
    writeDbf("coocc.dbf", threeByThree());
    // A non-empty folder at coocc.txt makes only the export fail; the table itself can still be
    // written.
    blockWithFolder("coocc.txt");

    prepareCooccurrenceMatrix(phase.run);

    ASSERT_EQ(phase.errors.errors.size(), 1u);
    const RunError& error = phase.errors.errors[0];
    EXPECT_EQ(error.code, ErrorCode::CannotWriteOutput);
    // Unlike the geocoder copy, a lost export is Recoverable: the flag stays set and the matrix
    // stays open.
    EXPECT_EQ(error.severity, Severity::Recoverable);
    EXPECT_TRUE(mentions(error.text, "coocc.txt")) << error.text;
    EXPECT_TRUE(phase.run.vars.vcoocc);
    EXPECT_TRUE(phase.run.engine.area(1).hasTable()) << "the matrix is open again in area 1";
}

// One matrix shape: the field and record counts, the export expected and how many reports the step
// must file.
struct ShapeCase {
    const char* what;
    int fields;
    int records;
    std::string exported;
    int reports;
};

TEST(CooccurrenceMatrix, ARecordBeyondTheLastFieldIsReportedAndLeftAsItIs) {
    // In the first case every cell is "5" over 2 fields and 3 records. Records 1 and 2 get their
    // diagonal set to 0, and record 3 has no field 3, so it is reported once as record 3 and
    // exported as "5,5". In the second case, with 3 fields and 2 records, field 3 never meets its
    // record and nothing is reported.
    const std::vector<ShapeCase> cases = {
        {"more records than fields", 2, 3, "0,5\n5,0\n5,5\n", 1},
        {"fewer records than fields", 3, 2, "0,5,5\n5,0,5\n", 0},
    };
    for (const ShapeCase& c : cases) {
        TempFolder folder;
        PhaseRun phase;
        DbfFile matrix;
        // Fields V1, V2 and so on, each 3 wide.
        for (int f = 1; f <= c.fields; ++f) matrix.fields.push_back(numberField("V" + std::to_string(f), 3));
        for (int r = 0; r < c.records; ++r) {
            matrix.rows.push_back(DbfRow{std::vector<std::string>(static_cast<std::size_t>(c.fields), "5")});
        }
        writeDbf("coocc.dbf", matrix);

        prepareCooccurrenceMatrix(phase.run);

        EXPECT_EQ(readBytes("coocc.txt"), c.exported) << c.what;
        ASSERT_EQ(phase.errors.errors.size(), static_cast<std::size_t>(c.reports)) << c.what;
        for (const RunError& error : phase.errors.errors) {
            EXPECT_EQ(error.code, ErrorCode::CellNotReadable);
            EXPECT_EQ(error.severity, Severity::Recoverable);
            EXPECT_TRUE(mentions(error.text, "coocc.dbf") && mentions(error.text, "record 3")) << error.text;
        }
    }
}

// Field k of record k is the diagonal, whatever the names: a second field
// that repeats an earlier name keeps its own cells, in the file and in the
// export. The repeated name is reported: only its first field answers it.
TEST(CooccurrenceMatrix, ARepeatedColumnNameIsReportedAndEachFieldKeepsItsOwnCells) {
    TempFolder folder;
    PhaseRun phase;
    DbfFile matrix;
    // The third field repeats V1. The diagonal goes by position, so the cells (1,1), (2,2) and
    // (3,3) become 0: record 3's own "9" is zeroed while the first V1's "7" stays.
    matrix.fields = {numberField("V1", 3), numberField("V2", 3), numberField("V1", 3)};
    matrix.rows = {DbfRow{{"1", "2", "3"}}, DbfRow{{"4", "5", "6"}}, DbfRow{{"7", "8", "9"}}};
    writeDbf("coocc.dbf", matrix);

    prepareCooccurrenceMatrix(phase.run);

    EXPECT_EQ(readBytes("coocc.txt"), "0,2,3\n4,0,6\n7,8,0\n");
    phase.run.engine.closeAllTables();
    DbfFile expected = testing::changedOnFixedDate(matrix);
    expected.rows[0].cells[0] = "0";
    expected.rows[1].cells[1] = "0";
    expected.rows[2].cells[2] = "0";
    EXPECT_EQ(readBytes("coocc.dbf"), testing::dbfBytes(expected));
    ASSERT_EQ(phase.errors.errors.size(), 1u);
    EXPECT_EQ(phase.errors.errors[0].code, ErrorCode::CellNotReadable);
    EXPECT_EQ(phase.errors.errors[0].severity, Severity::Recoverable);
    // The report quotes the repeated name as "V1".
    EXPECT_TRUE(mentions(phase.errors.errors[0].text, "coocc.dbf") &&
                mentions(phase.errors.errors[0].text, "\"V1\""))
        << phase.errors.errors[0].text;
}

TEST(CooccurrenceMatrix, ACharacterColumnIsReportedAndExportedAsItStands) {
    TempFolder folder;
    PhaseRun phase;
    DbfFile matrix;
    // A numeric field followed by a 6-wide character field NOTE, so record 2's diagonal falls on
    // NOTE.
    matrix.fields = {numberField("V1", 3), textField("NOTE", 6)};
    matrix.rows = {DbfRow{{"2", " ab"}}, DbfRow{{"3", "cd"}}};
    writeDbf("coocc.dbf", matrix);

    prepareCooccurrenceMatrix(phase.run);

    // Character cells are exported with their blanks trimmed (" ab" becomes "ab"). Record 2's
    // diagonal "cd" is left as it stands, while record 1's numeric diagonal becomes 0.
    EXPECT_EQ(readBytes("coocc.txt"), "0,ab\n3,cd\n");
    ASSERT_EQ(phase.errors.errors.size(), 1u);
    EXPECT_EQ(phase.errors.errors[0].code, ErrorCode::CellNotReadable);
    // One CellNotReadable report, naming NOTE.
    EXPECT_TRUE(mentions(phase.errors.errors[0].text, "NOTE"));
    phase.run.engine.closeAllTables();
    DbfFile expected = testing::changedOnFixedDate(matrix);
    // Only record 1's diagonal changes in the file; the NOTE cell of record 2 is untouched.
    expected.rows[0].cells[0] = "0";
    EXPECT_EQ(readBytes("coocc.dbf"), testing::dbfBytes(expected));
}

// ---------------------------------------------------------------- phase 3

// The sibling tables, with extra fields, widths of their own, a code page
// byte, a longer header and an end-of-file byte as other programs write.
struct SiblingTables {
    // words.dbf holds WORD, WORDCOUNT and VARNAME after an extra field, vq1.dbf holds the keys
    // COUNTRY and COUNTRY2, and words2.dbf maps VARNAME to a display WORD.
    DbfFile words, countries, display;

    SiblingTables() {
        words.fields = {textField("EXTRA", 3), textField("WORD", 30), numberField("WORDCOUNT", 4),
                        textField("VARNAME", 10)};
        // Every count starts at 99 or blank, so each must be rewritten. Word 5 has 24 characters,
        // wider than the 16-wide COUNTRY field.
        words.rows = {
            DbfRow{{"a", "PARIS", "99", "V1"}},
            DbfRow{{"b", "PARIS, FRANCE", "99", "V2"}},
            DbfRow{{"c", "LONDON", "99", "V3"}},
            DbfRow{{"d", "MUNCHEN, GERMANY", "", "V4"}},
            DbfRow{{"e", "MUNCHEN, GERMANY, EUROPE", "99", "V5"}},
        };
        countries.fields = {textField("UT", 3), textField("COUNTRY", 16), textField("COUNTRY2", 14),
                            numberField("I3F", 6, 2)};
        // Keys in mixed case: r2 is marked deleted, r5 holds a non-ASCII byte, and several
        // COUNTRY2 cells are blank.
        countries.rows = {
            DbfRow{{"r1", "paris", "paris, fr", "10.50"}},
            DbfRow{{"r2", "Paris", "", "3.00"}, /*deleted=*/true},
            DbfRow{{"r3", "paris, tx", "Paris, Texas", "1.00"}},
            DbfRow{{"r4", "paris, france", "PARIS FR", "2.00"}},
            DbfRow{{"r5", "M\xfcnchen, germany", "m\xfcnchen", "4.00"}},
            DbfRow{{"r6", "Munchen, Germany", "", "1.00"}},
        };
        // With these header settings, the byte comparison below checks that the step changes only
        // cells and the date, not the header bytes or the end-of-file byte.
        countries.languageDriver = 0x57;
        countries.extraHeaderBytes = 1;
        countries.endOfFileByte = true;
        display.fields = {textField("VARNAME", 10), textField("WORD", 40)};
        display.rows = {DbfRow{{"V2", "Paris, France"}}, DbfRow{{"V1", "Paris, Texas"}}};
    }

    // Writes the three tables into the current folder under the names the step opens.
    void write() const {
        writeDbf("words.dbf", words);
        writeDbf("vq1.dbf", countries);
        writeDbf("words2.dbf", display);
    }
};

TEST(SiblingTables, CountryKeysAreUpperCasedInPlaceAndNothingElseChanges) {
    TempFolder folder;
    PhaseRun phase;
    const SiblingTables tables;
    tables.write();

    prepareSiblingTables(phase.run);
    phase.run.engine.closeAllTables();

    // Both key fields of every record, the deleted r2 included, are expected upper-cased; every
    // other field stays as written.
    DbfFile expected = testing::changedOnFixedDate(tables.countries);
    for (DbfRow& row : expected.rows) {
        row.cells[1] = upperCase(row.cells[1]);
        row.cells[2] = upperCase(row.cells[2]);
    }
    // A guard on the expectation itself: upperCase leaves the non-ASCII byte alone.
    EXPECT_EQ(expected.rows[4].cells[1], "M\xfcNCHEN, GERMANY") << "only a to z change";
    EXPECT_EQ(readBytes("vq1.dbf"), testing::dbfBytes(expected));
    EXPECT_TRUE(phase.errors.errors.empty());
}

TEST(SiblingTables, EachWordCountsTheCountryRecordsWhoseKeyEqualsIt) {
    TempFolder folder;
    PhaseRun phase;
    const SiblingTables tables;
    tables.write();

    prepareSiblingTables(phase.run);
    phase.run.engine.closeAllTables();

    // Only the WORDCOUNT cells differ; the extra field, the words and the varnames are unchanged.
    DbfFile expected = testing::changedOnFixedDate(tables.words);
    expected.rows[0].cells[2] = "2";  // PARIS: two records (one marked), not PARIS, TX
    expected.rows[1].cells[2] = "1";  // PARIS, FRANCE
    expected.rows[2].cells[2] = "0";  // LONDON: no record
    expected.rows[3].cells[2] = "1";  // MUNCHEN, GERMANY: the accented key differs
    expected.rows[4].cells[2] = "0";  // longer than the country field
    EXPECT_EQ(readBytes("words.dbf"), testing::dbfBytes(expected));
}

// A key that continues the word with a byte below the blank (a tab) sorts
// before the word's own keys: it must neither hide them nor be counted. A
// blank word counts the blank keys.
TEST(SiblingTables, KeysThatSortBeforeTheWordsOwnKeysDoNotHideThem) {
    TempFolder folder;
    PhaseRun phase;
    SiblingTables tables;
    // Word 1 is PARIS and word 2 is blank.
    tables.words.rows = {DbfRow{{"a", "PARIS", "99", "V1"}}, DbfRow{{"b", "", "99", "V2"}}};
    // Only r1 and r4 upper-case to exactly PARIS, and only r3 is blank. r2 continues PARIS with a
    // tab and r5 starts with one.
    tables.countries.rows = {
        DbfRow{{"r1", "paris", "", "1.00"}},
        DbfRow{{"r2", "paris\tcedex", "", "1.00"}},
        DbfRow{{"r3", "", "", "1.00"}},
        DbfRow{{"r4", "PARIS", "", "1.00"}},
        DbfRow{{"r5", "\tparis", "", "1.00"}},
    };
    tables.write();

    prepareSiblingTables(phase.run);
    phase.run.engine.closeAllTables();

    DbfFile expected = testing::changedOnFixedDate(tables.words);
    // PARIS counts r1 and r4, not r2 or r5; the blank word counts r3 alone.
    expected.rows[0].cells[2] = "2";
    expected.rows[1].cells[2] = "1";
    EXPECT_EQ(readBytes("words.dbf"), testing::dbfBytes(expected));
}

TEST(SiblingTables, TablesStayOpenInTheirAreasUnderTheirIndexes) {
    TempFolder folder;
    PhaseRun phase;
    SiblingTables().write();

    prepareSiblingTables(phase.run);

    // All four index files are left in the working folder.
    for (const char* index : {"words.idx", "country.idx", "country2.idx", "vvar.idx"}) {
        EXPECT_TRUE(std::filesystem::exists(index)) << index;
    }
    Engine& engine = phase.run.engine;
    // The step ends with area 4 selected.
    EXPECT_EQ(engine.selectedArea(), 4);
    // An area and the record numbers met walking it from top to end in its current order.
    struct Order { int area; std::vector<long> records; };
    // Area 2 starts at LONDON (3) and ends at PARIS, FRANCE (2). Area 4 leads with the two blank
    // keys (2, 6), still walks the deleted r2, and puts "PARIS FR" before "PARIS, FR" because a
    // blank sorts before a comma. In area 5, V1 is record 2 and V2 is record 1.
    const std::vector<Order> orders = {
        {2, {3, 4, 5, 1, 2}},     // by word
        {4, {2, 6, 5, 4, 1, 3}},  // by country2: blanks, then M\xfc.., PARIS FR, PARIS, FR, ..
        {5, {2, 1}},              // by varname
    };
    for (const Order& order : orders) {
        WorkArea& area = engine.area(order.area);
        std::vector<long> walked;
        for (area.goTop(); !area.atEnd(); area.skipRecords()) walked.push_back(area.recordNumber());
        EXPECT_EQ(walked, order.records) << "area " << order.area;
    }
}

// The table and field to break, and the type of the field put in its place; 'x' means the field is
// renamed, not retyped.
struct MissingFieldCase {
    const char* file;
    std::string field;
    char type;  // of the field the table has in its place
};

TEST(SiblingTables, AFieldTheRunNeedsIsAFatalErrorNamingTableAndFieldAndChangesNothing) {
    // Seven cases rename one needed field to OTHER. The last two keep the name but make WORDCOUNT
    // a character field and COUNTRY2 a numeric one.
    const std::vector<MissingFieldCase> cases = {
        {"words.dbf", "word", 'x'},      {"words.dbf", "wordcount", 'x'}, {"words.dbf", "varname", 'x'},
        {"vq1.dbf", "country", 'x'},     {"vq1.dbf", "country2", 'x'},    {"words2.dbf", "varname", 'x'},
        {"words2.dbf", "word", 'x'},     {"words.dbf", "wordcount", 'C'}, {"vq1.dbf", "country2", 'N'},
    };
    for (const MissingFieldCase& c : cases) {
        TempFolder folder;
        PhaseRun phase;
        SiblingTables tables;
        // Picks the fixture by file name: words.dbf, vq1.dbf, otherwise words2.dbf.
        DbfFile& table = c.file == std::string("words.dbf") ? tables.words
                         : c.file == std::string("vq1.dbf") ? tables.countries
                                                            : tables.display;
        for (std::size_t i = 0; i < table.fields.size(); ++i) {
            // Field names are matched without regard to case, so "wordcount" finds WORDCOUNT.
            if (upperCase(table.fields[i].name) != upperCase(c.field)) continue;
            if (c.type == 'x') {
                table.fields[i].name = "OTHER";
            } else {
                table.fields[i].type = c.type;
                // Each cell is refilled to suit the new type: "1" for numeric, "x" for character.
                for (DbfRow& row : table.rows) row.cells[i] = c.type == 'N' ? "1" : "x";
            }
        }
        tables.write();
        // Taken after writing, so any change the step made to vq1.dbf before failing would show.
        const std::string countriesBefore = readBytes("vq1.dbf");

        EXPECT_THROW(prepareSiblingTables(phase.run), RunEnded) << c.file << " " << c.field;

        ASSERT_FALSE(phase.errors.errors.empty());
        // Only the last report is checked, so an earlier report in the same run does not fail a
        // case.
        const RunError& error = phase.errors.errors.back();
        EXPECT_EQ(error.code, ErrorCode::NoSuchField);
        EXPECT_EQ(error.severity, Severity::Fatal);
        // The table is named without its extension: "vq1.dbf" gives "vq1" and "words2.dbf" gives
        // "words2".
        const std::string base = std::string(c.file).substr(0, std::string(c.file).find('.'));
        EXPECT_TRUE(mentions(error.text, base) && mentions(error.text, c.field)) << error.text;
        phase.run.engine.closeAllTables();
        // vq1.dbf stays byte-identical even when the missing field is in another table, so no key
        // is upper-cased in any failing case.
        EXPECT_EQ(readBytes("vq1.dbf"), countriesBefore) << c.file << " " << c.field;
    }
}

}  // namespace
}  // namespace norvel
