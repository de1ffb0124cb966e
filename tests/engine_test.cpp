// Work areas: opening and closing, the record pointer, fields by name,
// deletion marks, record loops, relations, and writing tables back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "support/dbf_fixture.h"
#include "support/fixed_date.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::DbfFile;
using testing::DbfRow;
using testing::numberField;
using testing::readBytes;
using testing::RecordingReporter;
using testing::TempFolder;
using testing::textField;
using testing::writeDbf;


// Five places; the third is marked deleted.
DbfFile placeTable(int records = 5) {
    // At most five records can be asked for, one per word. COUNT runs 10, 20, 30, 40, 50, and only
    // the third record (DELFT) carries the deletion mark.
    DbfFile file;
    file.fields = {textField("WORD", 8), numberField("COUNT", 4), textField("COUNTRY", 6)};
    const std::vector<std::string> words = {"PARIS", "LEIDEN", "DELFT", "GOUDA", "EDE"};
    for (int i = 0; i < records; ++i) {
        file.rows.push_back(DbfRow{{words[i], std::to_string(10 * (i + 1)), "NL"}, i == 2});
    }
    return file;
}

class EngineTest : public ::testing::Test {
protected:
    TempFolder folder;
    RecordingReporter errors;
    // The date source is fixed, so tables the engine writes can be compared byte for byte with
    // testing::changedOnFixedDate.
    Engine engine{errors, systemFiles(), testing::fixedDate};

    // The file is written fresh before each open, so each call starts from the given bytes.
    WorkArea& open(const std::string& base, const DbfFile& file, int area = 1) {
        writeDbf(base + ".dbf", file);
        engine.selectArea(area);
        engine.openTable(base);
        return engine.current();
    }

    // The value of WORD along the controlling order, from the current record.
    static std::vector<std::string> wordsFromHere(WorkArea& area) {
        std::vector<std::string> words;
        // skipRecords() with no count moves one record along the controlling order until the end
        // is reached.
        for (; !area.atEnd(); area.skipRecords()) {
            std::string word(area.text("word"));
            // The trailing blanks of the field are cut. A word of blanks only gives npos from
            // find_last_not_of; npos + 1 wraps to 0, so the word becomes empty.
            words.push_back(word.substr(0, word.find_last_not_of(' ') + 1));
        }
        return words;
    }
};

TEST_F(EngineTest, OpeningPutsTheFirstRecordCurrentUnderTheBaseNameAsAlias) {
    // The alias is the base name. The area reference stays the same object when another table is
    // later opened in area 3.
    WorkArea& places = open("geo", placeTable(), 3);
    EXPECT_EQ(engine.selectedArea(), 3);
    EXPECT_EQ(&engine.area(3), &places);
    EXPECT_EQ(places.alias(), "geo");
    EXPECT_EQ(places.recordNumber(), 1);
    EXPECT_EQ(places.recordCount(), 5);

    writeDbf("vq1.dbf", placeTable());
    // Opening a table in an area that already holds one replaces it in the same WorkArea, under
    // the alias given.
    engine.openTable("vq1", "countries");  // replaces geo in area 3
    EXPECT_EQ(places.alias(), "countries");

    writeDbf("empty.dbf", placeTable(0));
    // An empty table puts the pointer at the end at once, on record number count + 1, here 0 + 1.
    engine.openTable("empty");
    EXPECT_TRUE(places.atEnd());
    EXPECT_EQ(places.recordNumber(), 1);
}

TEST_F(EngineTest, ThePointerMovesInPhysicalOrderAndStopsAtTheEnds) {
    WorkArea& places = open("geo", placeTable());
    struct Step {
        std::string label;
        std::function<void()> move;
        long recordNumber;
        bool atEnd;
    };
    // The end position is record count + 1, which is 6 for five records. Skipping forward from
    // there stays there. Skipping back past the first record stops on record 1 without being at
    // the end. Going to record 0 or to any number past the last lands at the end.
    const std::vector<Step> steps = {
        {"skip one", [&] { places.skipRecords(); }, 2, false},
        {"skip two", [&] { places.skipRecords(2); }, 4, false},
        {"skip past the last", [&] { places.skipRecords(5); }, 6, true},
        {"skip on at the end", [&] { places.skipRecords(); }, 6, true},
        {"back from the end", [&] { places.skipRecords(-1); }, 5, false},
        {"back before the first", [&] { places.skipRecords(-9); }, 1, false},
        {"go to record 4", [&] { places.goToRecord(4); }, 4, false},
        {"go to record 0", [&] { places.goToRecord(0); }, 6, true},
        {"go to record 6", [&] { places.goToRecord(6); }, 6, true},
        {"go to the top", [&] { places.goTop(); }, 1, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.move();
        EXPECT_EQ(places.recordNumber(), step.recordNumber);
        EXPECT_EQ(places.atEnd(), step.atEnd);
    }
}

TEST_F(EngineTest, AtTheEndTextsAreBlankNumbersZeroAndWritesIgnored) {
    WorkArea& places = open("geo", placeTable());
    const std::string before = readBytes("geo.dbf");
    // Record 99 does not exist, so the pointer is at the end.
    places.goToRecord(99);
    // At the end, a text is the field's width in blanks (8 for WORD), and a number is 0 with the
    // field's width (4 for COUNT).
    EXPECT_EQ(places.text("word"), "        ");
    EXPECT_EQ(places.number("count").value, 0.0);
    EXPECT_EQ(places.number("count").width, 4);
    EXPECT_FALSE(places.isDeleted());
    // Writes and deletion at the end change nothing; the file keeps its bytes after closing, and
    // nothing is reported.
    places.setText("word", "X");
    places.setNumber("count", wholeNumber(1));
    places.deleteRecord();
    engine.closeAllTables();
    EXPECT_EQ(readBytes("geo.dbf"), before);
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(EngineTest, FieldsAreFoundByNameInAnyLetterCase) {
    WorkArea& places = open("geo", placeTable());
    // fieldName counts from 1 and gives an empty text for 0 or for a number past the last field.
    EXPECT_EQ(places.fieldCount(), 3);
    EXPECT_EQ(places.fieldName(1), "WORD");
    EXPECT_EQ(places.fieldName(3), "COUNTRY");
    EXPECT_EQ(places.fieldName(4), "");
    EXPECT_EQ(places.fieldName(0), "");
    // Names match in any letter case and with surrounding blanks. findField's index counts from 0:
    // COUNT is fieldName(2) but index 1. Its offset 8 is the width of WORD before it, counted
    // without the mark byte.
    for (std::string name : {"count", "COUNT", "Count", " count "}) {
        ASSERT_TRUE(places.findField(name).has_value()) << name;
        EXPECT_EQ(places.findField(name)->index, 1);
        EXPECT_EQ(places.findField(name)->offset, 8);
        EXPECT_TRUE(places.findField(name)->numeric);
    }
    // fieldName(2) is "COUNT", and record 1 holds 10 there.
    const std::string held = places.fieldName(2);  // a name held in a text
    EXPECT_EQ(places.number(held).value, 10.0);
    // An empty name gives an empty text with no report, unlike an unknown name.
    EXPECT_EQ(places.text(""), "");  // no name gives an empty text
    EXPECT_FALSE(places.findField("wordcount").has_value());
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(EngineTest, AMissingFieldIsReportedWithTheSeverityAsked) {
    WorkArea& places = open("geo", placeTable());
    // With a recoverable severity the lookup returns nothing after one report. The report quotes
    // the name as given and the table's file name.
    EXPECT_FALSE(places.field("v12", Severity::Recoverable).has_value());
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0].code, ErrorCode::NoSuchField);
    EXPECT_EQ(errors.errors[0].text, "no field \"v12\" in table \"geo.dbf\"");
    EXPECT_EQ(errors.errors[0].severity, Severity::Recoverable);

    // The default severity is fatal, so the report is followed by RunEnded.
    EXPECT_THROW(places.number("v12"), RunEnded);  // fatal by default
    EXPECT_EQ(errors.errors.back().severity, Severity::Fatal);
}

TEST_F(EngineTest, AnEmptyAreaIsReported) {
    // Selecting an empty area is allowed; asking whether it has a table, its end state or its
    // field count reports nothing.
    engine.selectArea(7);
    WorkArea& empty = engine.current();
    EXPECT_FALSE(empty.hasTable());
    EXPECT_TRUE(empty.atEnd());
    EXPECT_EQ(empty.fieldCount(), 0);
    // Moving in an area with no table is fatal.
    EXPECT_THROW(empty.goTop(), RunEnded);
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0].code, ErrorCode::NoTableInArea);
    EXPECT_EQ(errors.errors[0].text, "no table is open in work area 7");
}

// A reporter that lets the run go on after a fatal error is overruled:
// nothing after a fatal error runs, and the error was reported once.
TEST_F(EngineTest, AFatalErrorEndsTheRunEvenWhenTheReporterReturns) {
    // This reporter records every error and returns normally, even for fatal ones.
    struct ReturningReporter : ErrorReporter {
        void report(const RunError& error) override { errors.push_back(error); }
        int reportedCount() const override { return static_cast<int>(errors.size()); }
        std::vector<RunError> errors;
    } returning;
    writeDbf("geo.dbf", placeTable());
    Engine local(returning, systemFiles(), testing::fixedDate);
    // Each call is fatal: areas 11 and 0 are refused, a missing file cannot be opened, and area 1
    // has no table yet. Then come an unknown field, a number set into the text field WORD, a seek
    // with no index, and a relation from area 1 to itself.
    const std::vector<std::function<void()>> fatalCalls = {
        [&] { local.selectArea(11); },
        [&] { local.area(0); },
        [&] { local.openTable("missing"); },
        [&] { local.current().goTop(); },  // area 1 is empty here
        [&] {
            local.openTable("geo");
            local.current().setText("nofield", "X");
        },
        [&] { local.current().setNumber("word", wholeNumber(1)); },
        [&] { local.current().seekKey("PARIS"); },
        [&] { local.current().setRelationByRecordNumber(1); },
    };
    // Each call throws RunEnded after exactly one report, even though the reporter returns.
    for (std::size_t i = 0; i < fatalCalls.size(); ++i) {
        const std::size_t before = returning.errors.size();
        EXPECT_THROW(fatalCalls[i](), RunEnded) << "call " << i;
        ASSERT_EQ(returning.errors.size(), before + 1) << "call " << i;
        EXPECT_EQ(returning.errors.back().severity, Severity::Fatal) << "call " << i;
    }
    // The failed selectArea(11) left area 1 selected, and the refused writes stored nothing in
    // geo.
    EXPECT_EQ(local.selectedArea(), 1);  // the refused area was not selected
    local.current().goTop();
    EXPECT_EQ(local.current().text("word"), "PARIS   ");  // nothing was stored
}

TEST_F(EngineTest, MarksHideNothingAndPackingRenumbers) {
    WorkArea& places = open("geo", placeTable());
    // Record 2 (LEIDEN) is marked. Walking from the top still visits all five records, the marked
    // ones too.
    places.goToRecord(2);
    places.deleteRecord();
    EXPECT_TRUE(places.isDeleted());
    places.goTop();
    EXPECT_EQ(wordsFromHere(places), (std::vector<std::string>{"PARIS", "LEIDEN", "DELFT", "GOUDA", "EDE"}));
    EXPECT_EQ(places.recordCount(), 5);

    places.goToRecord(3);
    // The mark that DELFT had in the file is removed, so only LEIDEN is left marked.
    places.recallRecord();  // DELFT stays
    places.goToRecord(5);
    // Packing drops LEIDEN and renumbers the rest: DELFT becomes record 2. The pointer goes to
    // record 1 even though record 5 was current.
    places.packTable();
    EXPECT_EQ(places.recordNumber(), 1);
    EXPECT_EQ(places.recordCount(), 4);
    EXPECT_EQ(wordsFromHere(places), (std::vector<std::string>{"PARIS", "DELFT", "GOUDA", "EDE"}));
    places.goToRecord(2);
    EXPECT_EQ(places.text("word"), "DELFT   ");
}

TEST_F(EngineTest, ARecordLoopVisitsEveryRecordWhereTheConditionHolds) {
    WorkArea& places = open("geo", placeTable());
    std::vector<long> visited;
    // forEachRecord starts at the top; the second loop below shows this by running from the end
    // position. The body runs only where the condition holds: records 3, 4 and 5, with counts 30,
    // 40 and 50. The condition reads each record's COUNT before the body zeroes it.
    places.forEachRecord(
        [&] {
            visited.push_back(places.recordNumber());
            places.setNumber("count", wholeNumber(0));
            places.deleteRecord();
        },
        [&] { return places.number("count").value >= 30; });
    // After the loop the pointer is at the end.
    EXPECT_EQ(visited, (std::vector<long>{3, 4, 5}));
    EXPECT_TRUE(places.atEnd());

    std::vector<double> counts;
    places.forEachRecord([&] { counts.push_back(places.number("count").value); });
    // The zeroed counts were kept, and the records stay marked as the body left them.
    EXPECT_EQ(counts, (std::vector<double>{10, 20, 0, 0, 0}));
    places.goToRecord(4);
    EXPECT_TRUE(places.isDeleted());
}

TEST_F(EngineTest, ARelationMovesTheTargetToTheSameRecordNumber) {
    WorkArea& cities = open("ucities", placeTable(5), 2);
    WorkArea& places = open("geo", placeTable(3), 3);
    engine.selectArea(2);
    // The relation is set from area 2 (cities, 5 records) to area 3 (geo, 3 records). From then on
    // every move of cities puts geo on the same record number.
    cities.setRelationByRecordNumber(3);
    EXPECT_EQ(places.recordNumber(), 1);

    struct Step {
        std::string label;
        std::function<void()> move;
        long placeRecord;
    };
    // Going to record 4 of cities passes geo's 3 records, so geo is at its end, record 4.
    // Appending makes cities' new record 6 current, which also puts geo at its end. The seek finds
    // LEIDEN, record 2, and geo follows to 2. goToRecord(0) ends cities, and geo ends too.
    const std::vector<Step> steps = {
        {"skip", [&] { cities.skipRecords(); }, 2},
        {"go to record 3", [&] { cities.goToRecord(3); }, 3},
        {"go beyond the target's last", [&] { cities.goToRecord(4); }, 4},  // the end of geo
        {"go to the top", [&] { cities.goTop(); }, 1},
        {"append", [&] { cities.appendBlank(); }, 4},
        {"seek", [&] {
             cities.createIndex("word", IndexKey::onField("word"));
             cities.seekKey("LEIDEN");
         }, 2},
        {"the end", [&] { cities.goToRecord(0); }, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.move();
        EXPECT_EQ(places.recordNumber(), step.placeRecord);
    }
    // Moving geo itself is undone by the next move of cities: record 5 is past geo's end, so geo's
    // texts read blank.
    places.goToRecord(2);
    cities.goToRecord(5);
    EXPECT_TRUE(places.atEnd());
    EXPECT_EQ(places.text("word"), "        ");

    std::vector<std::string> followed;
    cities.clearIndexes();
    // With the index cleared, the loop runs in physical order over the 6 records of cities. Geo's
    // records 4 to 6 do not exist, so COUNTRY is blank there.
    cities.forEachRecord([&] { followed.push_back(std::string(places.text("country"))); });
    EXPECT_EQ(followed, (std::vector<std::string>{"NL    ", "NL    ", "NL    ", "      ", "      ", "      "}));

    // Without the relation, moving cities leaves geo on record 2.
    cities.clearRelations();
    places.goToRecord(2);
    cities.goTop();
    EXPECT_EQ(places.recordNumber(), 2);
}

TEST_F(EngineTest, ARelationBackToItsSourceIsRefused) {
    WorkArea& cities = open("ucities", placeTable(), 2);
    // Geo (area 3) now follows cities (area 2). A relation from cities back to geo would close a
    // loop and is refused as a bad argument; so is a relation from cities to its own area 2.
    open("geo", placeTable(), 3).setRelationByRecordNumber(2);
    EXPECT_THROW(cities.setRelationByRecordNumber(3), RunEnded);
    EXPECT_EQ(errors.errors.back().code, ErrorCode::BadArgument);
    EXPECT_THROW(cities.setRelationByRecordNumber(2), RunEnded);
}

TEST_F(EngineTest, ChangesReachTheFileWhenTheTableIsClosedOrFlushed) {
    // The expected file carries the fixed date that the engine stamps when it writes, and FR in
    // record 1.
    DbfFile expected = testing::changedOnFixedDate(placeTable());
    expected.rows[0].cells[2] = "FR";
    struct Way {
        std::string label;
        std::function<void()> write;
    };
    const std::vector<Way> ways = {
        {"closeTable", [&] { engine.closeTable(); }},
        {"closeAllTables", [&] { engine.closeAllTables(); }},
        {"flushAll", [&] { engine.flushAll(); }},
        {"another table opened in the area", [&] { engine.openTable("other"); }},
        {"a new table created in the area", [&] { engine.createStructureTable("temp"); }},
    };
    // This file is there for the way that opens another table in the area.
    writeDbf("other.dbf", placeTable());
    for (const Way& way : ways) {
        SCOPED_TRACE(way.label);
        WorkArea& places = open("geo", placeTable());
        places.setText("country", "FR");
        // The change is held in memory; the file is unchanged until one of the ways below writes
        // it.
        EXPECT_EQ(readBytes("geo.dbf"), testing::dbfBytes(placeTable()));  // still in memory
        way.write();
        EXPECT_EQ(readBytes("geo.dbf"), testing::dbfBytes(expected));
    }
    {
        RecordingReporter reporter;
        Engine local(reporter, systemFiles(), testing::fixedDate);
        writeDbf("geo.dbf", placeTable());
        local.openTable("geo");
        local.current().setText("country", "FR");
    }  // the engine's end writes it
    EXPECT_EQ(readBytes("geo.dbf"), testing::dbfBytes(expected));
}

// Two of three tables cannot be written (their files became folders): the
// third still reaches its file, and the one report that ends the run names
// both that failed.
TEST_F(EngineTest, EveryTableIsWrittenAndEveryFailedWriteNamed) {
    DbfFile expected = testing::changedOnFixedDate(placeTable());
    expected.rows[0].cells[2] = "FR";
    int area = 1;
    // Each of the three tables is opened in its own area (1, 2 and 3) and changed, so each has
    // something to write.
    for (const std::string base : {"a", "b", "c"}) {
        open(base, placeTable(), area++).setText("country", "FR");
    }
    // Replacing a.dbf and c.dbf with folders makes writing them fail.
    for (const char* lost : {"a.dbf", "c.dbf"}) {
        std::filesystem::remove(lost);
        std::filesystem::create_directory(lost);
    }
    // Closing still writes b, then ends the run with a single fatal report that names both
    // failures. All three areas are left without a table.
    EXPECT_THROW(engine.closeAllTables(), RunEnded);
    EXPECT_EQ(readBytes("b.dbf"), testing::dbfBytes(expected));
    ASSERT_EQ(errors.errors.size(), 1u);
    const RunError& error = errors.errors[0];
    EXPECT_EQ(error.code, ErrorCode::CannotWriteTable);
    EXPECT_EQ(error.severity, Severity::Fatal);
    EXPECT_NE(error.text.find("cannot write table \"a.dbf\""), std::string::npos) << error.text;
    EXPECT_NE(error.text.find("cannot write table \"c.dbf\""), std::string::npos) << error.text;
    for (int number = 1; number <= 3; ++number) EXPECT_FALSE(engine.area(number).hasTable());
}

TEST_F(EngineTest, TablesAreHeldInMemoryOnceRead) {
    WorkArea& places = open("geo", placeTable());
    // Removing the file after the open does not disturb reading.
    std::filesystem::remove("geo.dbf");
    const std::optional<FieldRef> count = places.findField("count");
    double sum = 0;
    // In 1000 passes each of the 5 records is visited 200 times, and COUNT is added twice per
    // visit, once by field reference and once by name. That gives 2 × 200 × 150 = 60000.
    for (int pass = 0; pass < 1000; ++pass) {
        places.goToRecord(pass % 5 + 1);
        sum += places.number(*count).value + places.number("COUNT").value;
    }
    EXPECT_EQ(sum, 2 * 200 * (10 + 20 + 30 + 40 + 50));
}

TEST_F(EngineTest, AFileOpenInTwoAreasIsOneTable) {
    WorkArea& first = open("geo", placeTable(), 1);
    // Opening the same file in area 2 shares the one table with area 1. A change or an append made
    // in either area shows in the other.
    WorkArea& second = open("geo", placeTable(), 2);  // the file is not read again
    first.setText("word", "LYON");
    second.goToRecord(1);
    EXPECT_EQ(second.text("word"), "LYON    ");
    second.appendBlank();
    EXPECT_EQ(first.recordCount(), 6);
    engine.selectArea(2);
    // Closing area 2 leaves the table open in area 1 with its changes.
    engine.closeTable();
    EXPECT_EQ(first.text("word"), "LYON    ");
    engine.closeAllTables();
    // After closing all tables, the file holds the appended record and LYON.
    engine.openTable("geo");
    EXPECT_EQ(engine.current().recordCount(), 6);
    EXPECT_EQ(engine.current().text("word"), "LYON    ");
}

// Names are told apart as names relative to the working folder made
// lexically normal: other spellings of a file's name are the same table.
TEST_F(EngineTest, OtherSpellingsOfAFileNameAreOneTable) {
    std::filesystem::create_directory("sub");
    // Each spelling names geo.dbf relative to the working folder, so area 2 shares area 1's table.
    // Closing all tables between spellings makes each spelling start from a fresh open.
    for (const char* spelling : {"./geo", "sub/../geo", "./sub/.././geo.dbf"}) {
        SCOPED_TRACE(spelling);
        WorkArea& first = open("geo", placeTable(), 1);
        engine.selectArea(2);
        engine.openTable(spelling, "other");
        WorkArea& second = engine.current();
        first.setText("word", "LYON");
        second.goToRecord(1);
        EXPECT_EQ(second.text("word"), "LYON    ");
        second.appendBlank();
        EXPECT_EQ(first.recordCount(), 6);
        engine.closeAllTables();
    }
    EXPECT_TRUE(errors.errors.empty());
}

// A table closed and opened again at once is taken as it is while its file
// is unchanged since the engine read or wrote it (a saving that only time
// shows); a file changed in between, here with the same size, is read
// again. Either way the indexes come from their files, as after any open,
// and later changes reach the file.
TEST_F(EngineTest, ATableReopenedAtOnceIsReadAgainOnlyWhenItsFileChanged) {
    // The two files differ only in record 1's COUNTRY, FR against BE, and have the same size. The
    // "written" file also carries the fixed date from a write by the engine.
    DbfFile written = testing::changedOnFixedDate(placeTable());
    written.rows[0].cells[2] = "FR";
    DbfFile other = placeTable();
    other.rows[0].cells[2] = "BE";

    struct Case {
        std::string label;
        bool changedBeforeClosing;
        bool rewrittenAfter;
        std::string country;  // of record 1 after the reopen
    };
    const std::vector<Case> cases = {
        {"written, then left alone", true, false, "FR    "},
        {"written, then rewritten", true, true, "BE    "},
        {"only read, then left alone", false, false, "NL    "},
        {"only read, then rewritten", false, true, "BE    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkArea& places = open("geo", placeTable());
        // The index file is made before closing, so it can be opened again after the reopen.
        places.createIndex("word", IndexKey::onField("word"));
        places.goToRecord(1);
        if (c.changedBeforeClosing) places.setText("country", "FR");
        engine.closeTable();
        // Closing writes the file only when the table was changed; a table that was only read
        // leaves the file's bytes as they were.
        EXPECT_EQ(readBytes("geo.dbf"),
                  testing::dbfBytes(c.changedBeforeClosing ? written : placeTable()));
        if (c.rewrittenAfter) {
            // A rewrite within one tick of the file clock would keep the
            // time; a second later it cannot.
            const auto before = std::filesystem::last_write_time("geo.dbf");
            writeDbf("geo.dbf", other);
            std::filesystem::last_write_time("geo.dbf", before + std::chrono::seconds(1));
        }
        // The reopened table comes up in the same WorkArea under the new alias, on record 1.
        engine.openTable("geo", "places");
        EXPECT_EQ(places.alias(), "places");
        EXPECT_EQ(places.recordNumber(), 1);
        EXPECT_EQ(places.text("country"), c.country);
        places.openIndex("word");
        // In WORD order DELFT comes first, ahead of EDE, GOUDA, LEIDEN and PARIS, so record 3
        // becomes current although it is marked.
        EXPECT_EQ(places.recordNumber(), 3);  // DELFT
        places.setText("country", "DE");
        engine.closeAllTables();
        // Records are 19 bytes (mark plus 8, 4 and 6). The six bytes read are those just before
        // the last two records' worth at the file's end, where the test expects record 3's COUNTRY
        // to hold DE.
        EXPECT_EQ(readBytes("geo.dbf").substr(testing::dbfBytes(written).size() - 2 * 19 - 6, 6),
                  "DE    ");
    }
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(EngineTest, CreatingATableLetsEveryAreaThatHeldTheOldFileGoFirst) {
    WorkArea& old = open("geo", placeTable(), 4);
    old.setText("word", "LYON");
    engine.selectArea(3);
    // The structure table gets one row per field, here a 3-wide character field named word.
    engine.createStructureTable("temp");
    engine.current().appendBlank();
    engine.current().setText("field_name", "word");
    engine.current().setText("field_type", "C");
    engine.current().setNumber("field_len", wholeNumber(3));
    // Creating geo first makes area 4, which held the old geo, give up its table. The new, empty
    // geo is opened in the current area 3 under its base name.
    engine.createTableFrom("geo", "temp");
    EXPECT_FALSE(old.hasTable());
    EXPECT_EQ(engine.current().alias(), "geo");
    EXPECT_EQ(engine.current().recordCount(), 0);
    engine.closeAllTables();
    engine.openTable("geo");
    EXPECT_EQ(engine.current().fieldCount(), 1);
    engine.openTable("temp");
    // Creating from the structure table did not consume its row.
    EXPECT_EQ(engine.current().recordCount(), 1);  // the structure table kept its row
}

TEST_F(EngineTest, SettingsKeepTheirDefaultsAndRefuseWhatIsNotSupported) {
    // The default is 2 decimals.
    EXPECT_EQ(engine.decimals(), 2);
    engine.setDecimals(5);
    EXPECT_EQ(engine.decimals(), 5);
    // Marked records are shown by default, and setting that again reports nothing.
    EXPECT_TRUE(engine.showDeleted());
    engine.setShowDeleted(true);
    EXPECT_TRUE(errors.errors.empty());
    // Hiding marked records is refused with a bad-argument report that does not end the run, and
    // the setting stays on.
    engine.setShowDeleted(false);
    EXPECT_TRUE(engine.showDeleted());
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0].code, ErrorCode::BadArgument);
    // Area 11 is refused as fatal, and area 1 stays selected.
    EXPECT_THROW(engine.selectArea(11), RunEnded);
    EXPECT_EQ(engine.selectedArea(), 1);
}

}  // namespace
}  // namespace norvel
