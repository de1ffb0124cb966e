// The table engine's comma-separated export.
#include <gtest/gtest.h>

#include <string>

#include "platform/delimited_export.h"
#include "support/dbf_fixture.h"
#include "support/first_half_tables.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::PhaseRun;
using testing::readBytes;
using testing::TempFolder;

// A table of two character and two numeric fields, open in area 1.
WorkArea& openSampleTable(Engine& engine) {
    // Each field is given as name, type letter, width and, for numbers, decimals, so "value" is 9
    // wide with 3 decimals; that is why the export writes 1.5 as 1.500.
    testing::createTable(engine, 1, "sample",
                         {{"name", 'C', 6}, {"value", 'N', 9, 3}, {"n", 'N', 4}, {"tag", 'C', 3}});
    return engine.current();
}

void appendRow(WorkArea& table, std::string_view name, double value, double n,
               std::string_view tag) {
    // The blank record becomes the current one, so the setters below fill it.
    table.appendBlank();
    table.setText("name", name);
    // The number carries the field's 3 decimals.
    table.setNumber("value", Number{value, kNoWidth, 3});
    // "n" has no decimals, so a whole number is stored; -3 is exported as -3.
    table.setNumber("n", wholeNumber(n));
    table.setText("tag", tag);
}

TEST(DelimitedExport, EveryRecordOneLineWithQuotedTextsAndBareNumbers) {
    TempFolder folder;
    PhaseRun fixture;
    WorkArea& table = openSampleTable(fixture.run.engine);
    appendRow(table, "Ab", 1.5, 12, "x");
    // -0.0004 has no digit within 3 decimals, so it is exported as 0.000.
    appendRow(table, " a\"b,", -0.0004, -3, "");  // leading blank, quote, comma kept
    appendRow(table, "", 0, 0, "zzz");
    table.appendBlank();  // numbers never set read 0
    // Record 2 is marked deleted; the expected file below still holds its line, second in place.
    table.goToRecord(2);
    table.deleteRecord();  // marked records are exported like the others

    // A longer earlier file is overwritten, not kept past the new end: the expected bytes hold no
    // trace of its 3000 bytes.
    testing::writeBytes("out.txt", std::string(3000, 'o'));
    ASSERT_TRUE(copyToDelimited(table, "out.txt"));
    // Texts are quoted with their trailing blanks cut; leading blanks and inner quotes and commas
    // are written as they are. Numbers are bare, with the field's decimals. Each line ends with CR
    // LF.
    EXPECT_EQ(readBytes("out.txt"),
              "\"Ab\",1.500,12,\"x\"\r\n"
              "\" a\"b,\",0.000,-3,\"\"\r\n"
              "\"\",0.000,0,\"zzz\"\r\n"
              "\"\",0.000,0,\"\"\r\n");
    // The export leaves the record pointer at the end of the table.
    EXPECT_TRUE(table.atEnd());
}

TEST(DelimitedExport, FollowsTheControllingIndex) {
    TempFolder folder;
    PhaseRun fixture;
    WorkArea& table = openSampleTable(fixture.run.engine);
    appendRow(table, "b", 1, 1, "");
    appendRow(table, "a", 2, 2, "");
    // Creating the index makes it the controlling order, so "a" (record 2) is written before "b".
    table.createIndex("name", IndexKey::onField("name"));
    ASSERT_TRUE(copyToDelimited(table, "out.txt"));
    EXPECT_EQ(readBytes("out.txt"), "\"a\",2.000,2,\"\"\r\n\"b\",1.000,1,\"\"\r\n");
}

TEST(DelimitedExport, FieldsOfTheSameNameAreEachWrittenInTheirPlace) {
    TempFolder folder;
    testing::DbfFile twins;
    // Two fields are both named "A"; each is written from its own place in the record.
    twins.fields = {testing::textField("A", 3), testing::numberField("N", 3),
                    testing::textField("A", 2)};
    twins.rows = {{{"one", "7", "xy"}}};
    testing::writeDbf("twins.dbf", twins);
    PhaseRun fixture;
    fixture.run.engine.selectArea(1);
    fixture.run.engine.openTable("twins");
    ASSERT_TRUE(copyToDelimited(fixture.run.engine.current(), "out.txt"));
    EXPECT_EQ(readBytes("out.txt"), "\"one\",7,\"xy\"\r\n");
}

TEST(DelimitedExport, AnEmptyTableGivesAnEmptyFile) {
    TempFolder folder;
    PhaseRun fixture;
    WorkArea& table = openSampleTable(fixture.run.engine);
    // An empty table still replaces the earlier file, leaving it empty.
    testing::writeBytes("out.txt", "older");
    ASSERT_TRUE(copyToDelimited(table, "out.txt"));
    EXPECT_EQ(readBytes("out.txt"), "");
}

TEST(DelimitedExport, AFileThatCannotBeCreatedGivesFalse) {
    TempFolder folder;
    PhaseRun fixture;
    WorkArea& table = openSampleTable(fixture.run.engine);
    appendRow(table, "a", 1, 1, "");
    // A missing folder means the file cannot be created, and the call gives false.
    EXPECT_FALSE(copyToDelimited(table, "no-such-folder/out.txt"));
}

}  // namespace
}  // namespace norvel
