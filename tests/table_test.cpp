// Table files: the bytes the engine writes, the files of other writers it
// reads and writes back, fields of kinds the engine does not read, damaged
// files, and the field overflow rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/delimited_export.h"
#include "platform/delimited_import.h"
#include "platform/engine.h"
#include "platform/field_rows.h"
#include "platform/fixed_import.h"
#include "run/city_import.h"
#include "run/text.h"
#include "support/dbf_fixture.h"
#include "support/fixed_date.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::DbfFile;
using testing::createdOnFixedDate;
using testing::DbfRow;
using testing::numberField;
using testing::readBytes;
using testing::RecordingReporter;
using testing::TempFolder;
using testing::textField;
using testing::writeBytes;
using testing::writeDbf;



// Seven fields whose widths add to 396, so with the deletion byte a record takes 397 bytes, and
// the header takes 32 + 32 × 7 + 1 = 257.
const std::vector<FieldRow> kPlaceStructure = {
    {"latit", 'n', 10, 5},   {"longit", 'n', 10, 5}, {"postcode", 'c', 120, 0},
    {"word", 'c', 200, 0},  {"varname", 'c', 10, 0}, {"count", 'n', 6, 0},
    {"country", 'c', 40, 0},
};

// Members are built in order: the temporary folder becomes current before the engine exists, and
// the engine gets the reporter declared before it. On destruction the engine goes first, while its
// folder is still there.
class TableFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    RecordingReporter errors;
    Engine engine{errors, systemFiles(), testing::fixedDate};
};

// --- tables this engine creates ---

TEST_F(TableFileTest, PlaceTableHeaderIsByteExact) {
    // The table is built from a structure table whose rows describe its fields, and
    // createTableFrom leaves it current under the alias of its name.
    engine.selectArea(3);
    engine.createStructureTable("temp");
    appendFieldRows(engine.current(), kPlaceStructure);
    engine.createTableFrom("geo", "temp");
    EXPECT_EQ(engine.current().alias(), "geo");
    engine.closeAllTables();

    const std::string bytes = readBytes("geo.dbf");
    const DbfFile expected = createdOnFixedDate({
        numberField("LATIT", 10, 5), numberField("LONGIT", 10, 5), textField("POSTCODE", 120),
        textField("WORD", 200), textField("VARNAME", 10), numberField("COUNT", 6),
        textField("COUNTRY", 40),
    });
    // No records were appended, so the whole file is the header the fixture builds for these
    // fields.
    EXPECT_EQ(bytes, testing::dbfBytes(expected));
    ASSERT_EQ(bytes.size(), 257u);
    // Bytes 8-9 and 10-11 hold the header length and the record length, low byte first: 0x0101 and
    // 0x018D.
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x01\x01\x8D\x01", 4));  // 257 and 397
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(TableFileTest, CityTableHeaderIsByteExact) {
    // The expected header comes from the same field rows the run uses, with names upper-cased as
    // the file stores them, so it follows any change to cityTableFields.
    const std::span<const FieldRow> city = cityTableFields();
    engine.selectArea(2);
    engine.createStructureTable("temp");
    appendFieldRows(engine.current(), city);
    engine.createTableFrom("ucities", "temp");
    engine.closeAllTables();

    std::vector<testing::DbfField> fields;
    for (const FieldRow& row : city) {
        const std::string name = upperCase(row.name);
        fields.push_back(row.type == 'c' ? textField(name, row.width)
                                         : numberField(name, row.width, row.decimals));
    }
    const std::string bytes = readBytes("ucities.dbf");
    EXPECT_EQ(bytes, testing::dbfBytes(createdOnFixedDate(fields)));
    // Eighteen fields give 32 + 32 × 18 + 1 = 609 header bytes; 216 is the record length with its
    // deletion byte.
    ASSERT_EQ(bytes.size(), 609u);
    EXPECT_EQ(bytes.substr(8, 4), std::string("\x61\x02\xD8\x00", 4));  // 609 and 216
}

TEST_F(TableFileTest, StructureTableHoldsItsRowsAsTextAndRightAlignedNumbers) {
    engine.createStructureTable("temp");
    const FieldRow rows[] = {kPlaceStructure[0], kPlaceStructure[2]};
    appendFieldRows(engine.current(), rows);
    engine.closeAllTables();

    // A structure table has four fields; a text row leaves FIELD_DEC blank rather than 0, as the
    // second expected row shows.
    const DbfFile expected = createdOnFixedDate(
        {textField("FIELD_NAME", 10), textField("FIELD_TYPE", 1), numberField("FIELD_LEN", 3),
         numberField("FIELD_DEC", 4)},
        {DbfRow{{"latit", "n", "10", "5"}}, DbfRow{{"postcode", "c", "120", ""}}});
    EXPECT_EQ(readBytes("temp.dbf"), testing::dbfBytes(expected));
}

TEST_F(TableFileTest, RecordsRoundTripThroughTheFile) {
    engine.createStructureTable("temp");
    // Types are given in upper case here, and the fields are looked up below in three different
    // cases: requireField finds NAME, COUNT and SHARE alike.
    const FieldRow rows[] = {{"name", 'C', 8, 0}, {"count", 'N', 5, 0}, {"share", 'N', 7, 3}};
    appendFieldRows(engine.current(), rows);
    engine.createTableFrom("towns", "temp");
    WorkArea& towns = engine.current();
    const FieldRef name = towns.requireField("name");
    const FieldRef count = towns.requireField("COUNT");
    const FieldRef share = towns.requireField("Share");
    towns.appendBlank();
    towns.setText(name, "Leiden");
    towns.setNumber(count, 12.0);
    // 3.14159 is stored with the field's three decimals as 3.142, and -0.0005 rounds away from
    // zero to -0.001; the third record stays blank.
    towns.setNumber(share, 3.14159);
    towns.appendBlank();
    towns.setText(name, "Delft");
    towns.setNumber(count, -4.0);
    towns.setNumber(share, -0.0005);
    towns.deleteRecord();
    towns.appendBlank();
    engine.closeAllTables();

    const DbfFile expected = createdOnFixedDate(
        {textField("NAME", 8), numberField("COUNT", 5), numberField("SHARE", 7, 3)},
        {DbfRow{{"Leiden", "12", "3.142"}}, DbfRow{{"Delft", "-4", "-0.001"}, true},
         DbfRow{{"", "", ""}}});
    EXPECT_EQ(readBytes("towns.dbf"), testing::dbfBytes(expected));

    // Reopened, the table reads back the rounded value, the name padded to its width of 8, the
    // deleted mark, and 0 for the blank count.
    engine.openTable("towns");
    EXPECT_EQ(towns.recordCount(), 3);
    EXPECT_EQ(towns.text(name), "Leiden  ");
    EXPECT_EQ(towns.number(share).value, 3.142);
    EXPECT_EQ(towns.number(share).decimals, 3);
    towns.skipRecords();
    EXPECT_TRUE(towns.isDeleted());
    EXPECT_EQ(towns.number(count).value, -4.0);
    towns.skipRecords();
    EXPECT_EQ(towns.number(count).value, 0.0);  // blank
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(TableFileTest, InvalidStructureRowsAreReportedAndWriteNoFile) {
    struct Case {
        std::string label;
        FieldRow row;
        std::string says;
    };
    // Each bad row comes after a good one, so it is the second field; the report must name both
    // files and the particular fault.
    const std::vector<Case> cases = {
        {"unknown type", {"when", 'd', 8, 0}, "unknown type \"D\""},
        {"text width 0", {"word", 'c', 0, 0}, "width 0"},
        {"text width 255", {"word", 'c', 255, 0}, "width 255"},
        {"number width 21", {"count", 'n', 21, 0}, "width 21"},
        {"decimals that do not fit", {"share", 'n', 4, 3}, "3 decimals"},
        {"empty name", {"", 'c', 5, 0}, "has no name"},
        {"name with a blank", {"two words", 'c', 5, 0}, "a name is a letter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingReporter reporter;
        // A fresh engine and reporter for each case keep each case's single report apart.
        Engine local(reporter, systemFiles(), testing::fixedDate);
        local.createStructureTable("temp");
        appendFieldRows(local.current(), std::vector<FieldRow>{{"ok", 'c', 3, 0}, c.row});
        // With endsOnEveryReport off, the reporter throws only on fatal reports, so the throw
        // means the bad row ended the run; no bad.dbf may be left behind.
        EXPECT_THROW(local.createTableFrom("bad", "temp"), RunEnded);
        ASSERT_EQ(reporter.errors.size(), 1u);
        EXPECT_EQ(reporter.errors[0].code, ErrorCode::BadArgument);
        EXPECT_NE(reporter.errors[0].text.find("\"bad.dbf\" from \"temp.dbf\""), std::string::npos)
            << reporter.errors[0].text;
        EXPECT_NE(reporter.errors[0].text.find(c.says), std::string::npos) << reporter.errors[0].text;
        EXPECT_FALSE(std::filesystem::exists("bad.dbf"));
    }
}

TEST_F(TableFileTest, CreatingReplacesAnOlderFileOfTheName) {
    // An older file that is no table at all, longer than a header, is replaced whole and not
    // patched.
    writeBytes("geo.dbf", "an older file of another kind, longer than a header");
    engine.createStructureTable("temp");
    appendFieldRows(engine.current(), std::vector<FieldRow>{{"word", 'c', 4, 0}});
    engine.createTableFrom("geo", "temp");
    engine.closeAllTables();
    EXPECT_EQ(readBytes("geo.dbf"), testing::dbfBytes(createdOnFixedDate({textField("WORD", 4)})));
}

// --- tables of other writers ---

DbfFile wordTable() {
    // Three records of 1 + 12 + 4 + 5 = 22 bytes: LEIDEN has a blank count and DELFT is marked
    // deleted. The variant, damage and carry-through tests all start from this table.
    DbfFile file;
    file.fields = {textField("WORD", 12), numberField("WORDCOUNT", 4), textField("VARNAME", 5)};
    file.rows = {DbfRow{{"PARIS", "3", "v1"}}, DbfRow{{"LEIDEN", "", "v2"}},
                 DbfRow{{"DELFT", "12", "v3"}, true}};
    return file;
}

struct Variant {
    std::string label;
    DbfFile file;
};

// Each variant changes one trait of the header on top of the plain table: an end-of-file byte,
// another version byte, a language driver byte, 263 spare header bytes, or three more field kinds
// after the first three.
std::vector<Variant> realWorldVariants() {
    std::vector<Variant> variants;
    variants.push_back({"plain", wordTable()});
    DbfFile withEnd = wordTable();
    withEnd.endOfFileByte = true;
    variants.push_back({"end-of-file byte", withEnd});
    for (unsigned char version : {0x83, 0x30, 0xF5}) {
        DbfFile other = wordTable();
        other.version = version;
        variants.push_back({"version " + std::to_string(version), other});
    }
    DbfFile codePage = wordTable();
    codePage.languageDriver = 0x57;
    variants.push_back({"code page byte", codePage});
    DbfFile longHeader = wordTable();
    longHeader.extraHeaderBytes = 263;
    longHeader.endOfFileByte = true;
    variants.push_back({"header longer than needed", longHeader});
    DbfFile moreTypes = wordTable();
    moreTypes.fields.push_back(testing::DbfField{"RATE", 'F', 8, 2});
    moreTypes.fields.push_back(testing::DbfField{"SEEN", 'D', 8, 0});
    moreTypes.fields.push_back(testing::DbfField{"OK", 'L', 1, 0});
    for (DbfRow& row : moreTypes.rows) {
        // Every row gets the same values for the three added fields.
        row.cells.insert(row.cells.end(), {"1.25", "19950714", "T"});
    }
    variants.push_back({"F, D and L fields", moreTypes});
    return variants;
}

TEST_F(TableFileTest, TablesOfOtherWritersReadAndKeepTheirBytesWhenChanged) {
    for (const Variant& variant : realWorldVariants()) {
        SCOPED_TRACE(variant.label);
        // words.dbf is rewritten for each variant and opened by the same fixture engine;
        // closeTable ends each round, so the next open starts fresh.
        writeDbf("words.dbf", variant.file);
        engine.openTable("words");
        WorkArea& words = engine.current();
        ASSERT_EQ(words.recordCount(), 3);
        EXPECT_EQ(words.text("word"), "PARIS       ");
        // Field names match in any case, and a text reads padded to its width of 12.
        EXPECT_EQ(words.number("wordcount").value, 3.0);
        words.goToRecord(2);
        EXPECT_EQ(words.number("WORDCOUNT").value, 0.0);
        words.skipRecords();
        EXPECT_TRUE(words.isDeleted());
        // Only the F, D and L variant has six fields; its F field reads as a number and its D and
        // L fields as their stored text.
        if (words.fieldCount() == 6) {
            EXPECT_EQ(words.number("rate").value, 1.25);
            EXPECT_EQ(words.text("seen"), "19950714");
            EXPECT_EQ(words.text("ok"), "T");
        }
        words.goToRecord(2);
        words.setNumber("wordcount", wholeNumber(7));
        engine.closeTable();

        // Only the changed cell and the update date may differ; every foreign header byte must
        // come back as it was read.
        DbfFile expected = variant.file;
        expected.rows[1].cells[1] = "7";
        expected = testing::changedOnFixedDate(expected);
        EXPECT_EQ(readBytes("words.dbf"), testing::dbfBytes(expected));
    }
}

// A field of a kind the engine does not read, in a column nobody uses,
// leaves the table open and usable: its bytes are written back unchanged,
// by record and whole, and appended records hold its blank (zero bytes for
// the binary kinds).
TEST_F(TableFileTest, FieldsOfKindsTheEngineDoesNotReadAreCarriedThrough) {
    struct Kind {
        char type;
        int width;
        std::vector<std::string> cells;  // records 1 to 3
        std::string blank;
    };
    const std::string spaces(10, ' ');
    const std::vector<Kind> kinds = {
        {'M', 10, {"         7", spaces, "        12"}, spaces},
        {'B', 10, {"         3", spaces, "         4"}, spaces},
        {'G', 10, {"         9", spaces, "        10"}, spaces},
        {'P', 10, {"         5", spaces, "         6"}, spaces},
        {'I', 4, {std::string("\x2a\0\0\0", 4), std::string("\xff\xff\xff\xff", 4), std::string(4, '\0')},
         std::string(4, '\0')},
        {'Y', 8, {std::string("\x10\x27\0\0\0\0\0\0", 8), std::string(8, '\0'), std::string(8, '\x01')},
         std::string(8, '\0')},
        {'T', 8, {std::string("\x8f\x25\x25\0\0\0\0\0", 8), std::string(8, '\0'), std::string(8, ' ')},
         std::string(8, '\0')},
        {'O', 8, {std::string("\0\0\0\0\0\0\xf0\x3f", 8), std::string(8, '\0'), std::string(8, '\0')},
         std::string(8, '\0')},
        {'@', 8, {std::string(8, '\x01'), std::string(8, '\0'), std::string(8, '\x02')}, std::string(8, '\0')},
        {'+', 4, {std::string("\x01\0\0\0", 4), std::string("\x02\0\0\0", 4), std::string("\x03\0\0\0", 4)},
         std::string(4, '\0')},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(std::string("type ") + kind.type);
        DbfFile file = wordTable();
        file.version = 0x83;
        file.endOfFileByte = true;
        // NOTES goes in as the second field, before the count, so every readable field after it
        // moves; each row's cell is inserted at the same place.
        file.fields.insert(file.fields.begin() + 1, testing::DbfField{"NOTES", kind.type, kind.width, 0});
        for (std::size_t r = 0; r < file.rows.size(); ++r) {
            file.rows[r].cells.insert(file.rows[r].cells.begin() + 1, kind.cells[r]);
        }
        // A local engine and reporter per kind keep any report of one kind away from the next.
        writeDbf("words.dbf", file);
        RecordingReporter reporter;
        Engine local(reporter, systemFiles(), testing::fixedDate);
        local.openTable("words");
        WorkArea& words = local.current();
        EXPECT_EQ(words.text("word"), "PARIS       ");
        EXPECT_EQ(words.number("wordcount").value, 3.0);
        EXPECT_EQ(words.text("varname"), "v1   ");
        // The field exists but is not readable, and the fields around it still read correctly.
        EXPECT_FALSE(words.findField("notes")->readable());

        // By record, in place.
        words.goToRecord(2);
        words.setNumber("wordcount", wholeNumber(7));
        words.appendBlank();
        words.setText("word", "GOUDA");
        // flushAll writes the changed record and the appended one in place; because of the
        // inserted field, the count is now cells[2].
        local.flushAll();
        file.rows[1].cells[2] = "7";
        file.rows.push_back(DbfRow{{"GOUDA", kind.blank, "", ""}});
        file = testing::changedOnFixedDate(file);
        EXPECT_EQ(readBytes("words.dbf"), testing::dbfBytes(file));

        // Whole, through a temporary file.
        words.packTable();
        file.rows.erase(file.rows.begin() + 2);
        EXPECT_EQ(readBytes("words.dbf"), testing::dbfBytes(file));
        EXPECT_TRUE(reporter.errors.empty());
    }
}

// Reading or setting a value of a field as what it is not is an error that
// names the field's kind; a field the engine does not read gives no value.
TEST_F(TableFileTest, ValuesOfTheWrongKindAreReportedWithTheFieldsKind) {
    DbfFile file;
    file.fields = {textField("NAME", 4), testing::DbfField{"SEEN", 'D', 8, 0},
                   testing::DbfField{"OK", 'L', 1, 0}, testing::DbfField{"NOTES", 'M', 10, 0},
                   testing::DbfField{"CODE", 'I', 4, 0}, numberField("COUNT", 3)};
    // One record with a value for each kind, so that every case misuses a real field.
    file.rows = {DbfRow{{"Ede", "19950714", "T", "         1", std::string("\x05\0\0\0", 4), "3"}}};
    writeDbf("t.dbf", file);
    const std::string before = readBytes("t.dbf");
    // The expected texts share this middle part.
    const std::string table = " of table \"t.dbf\" is ";
    struct Case {
        std::string label;
        std::function<void(WorkArea&)> use;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"number of a character field", [](WorkArea& t) { t.number("name"); },
         "field \"NAME\"" + table + "a character field, not a number"},
        {"number of a date field", [](WorkArea& t) { t.number("seen"); },
         "field \"SEEN\"" + table + "a date field, not a number"},
        {"number of a logical field", [](WorkArea& t) { t.number("ok"); },
         "field \"OK\"" + table + "a logical field, not a number"},
        {"number of a memo field", [](WorkArea& t) { t.number("notes"); },
         "field \"NOTES\"" + table + "a memo field, not a number"},
        {"text of a memo field", [](WorkArea& t) { t.text("notes"); },
         "field \"NOTES\"" + table + "a memo field, which is not read as text"},
        {"text of an integer field", [](WorkArea& t) { t.text("code"); },
         "field \"CODE\"" + table + "a field of type \"I\", which is not read as text"},
        {"number stored in a date field", [](WorkArea& t) { t.setNumber("seen", wholeNumber(1)); },
         "field \"SEEN\"" + table + "a date field: a number cannot be stored in it"},
        {"text stored in a numeric field", [](WorkArea& t) { t.setText("count", "1"); },
         "field \"COUNT\"" + table + "a numeric field: a text cannot be stored in it"},
        {"text stored in a memo field", [](WorkArea& t) { t.setText("notes", "1"); },
         "field \"NOTES\"" + table + "a memo field: a text cannot be stored in it"},
        {"number stored in an integer field", [](WorkArea& t) { t.setNumber("code", wholeNumber(1)); },
         "field \"CODE\"" + table + "a field of type \"I\": a number cannot be stored in it"},
        {"index on a memo field", [](WorkArea& t) { t.createIndex("t", IndexKey::onField("notes")); },
         "cannot create index \"t.idx\": an index key cannot take \"notes\" of \"t.dbf\": it is "
         "a memo field"},
        {"numeric index on a date field",
         [](WorkArea& t) { t.createIndex("t", IndexKey::negated("seen")); },
         "cannot create index \"t.idx\": a numeric index key takes one numeric field: \"seen\" of "
         "\"t.dbf\" is a date field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingReporter reporter;
        {
            Engine local(reporter, systemFiles(), testing::fixedDate);
            local.openTable("t");
            EXPECT_THROW(c.use(local.current()), RunEnded);
        }
        ASSERT_EQ(reporter.errors.size(), 1u);
        EXPECT_EQ(reporter.errors[0].code, ErrorCode::BadArgument);
        EXPECT_EQ(reporter.errors[0].text, c.says);
        EXPECT_EQ(readBytes("t.dbf"), before);
    }
}

// The text imports pass a memo's column over and leave the memo blank; the
// export leaves it out.
TEST_F(TableFileTest, ImportsAndTheExportPassOverFieldsTheEngineDoesNotRead) {
    DbfFile file;
    file.fields = {textField("NAME", 4), testing::DbfField{"NOTES", 'M', 10, 0},
                   numberField("COUNT", 3)};
    struct Case {
        std::string label;
        std::function<void(WorkArea&, std::string_view)> import;
        std::string line;
    };
    // The same record in two text formats: the memo's column is passed over (a note, or ten digits
    // in its fixed width), and the count after it still lands in COUNT.
    const std::vector<Case> cases = {
        {"comma-separated", [](WorkArea& a, std::string_view f) { appendFromDelimited(a, f); },
         "Ede,a note,12\n"},
        {"fixed columns", [](WorkArea& a, std::string_view f) { appendFromFixed(a, f); },
         "Ede 0123456789 12\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The table and the input are rewritten for each case, so each import starts from an empty
        // table.
        writeDbf("t.dbf", file);
        writeBytes("in.txt", c.line);
        RecordingReporter reporter;
        Engine local(reporter, systemFiles(), testing::fixedDate);
        local.openTable("t");
        c.import(local.current(), "in.txt");
        ASSERT_EQ(local.current().recordCount(), 1);
        // A blank deletion byte, Ede padded to 4, ten blanks for the memo and 12 right-aligned in
        // 3: 18 bytes in all.
        EXPECT_EQ(local.current().table().recordBytes(1), " Ede            12");
        ASSERT_TRUE(copyToDelimited(local.current(), "out.txt"));
        // The export quotes and trims the text and leaves the memo out entirely.
        EXPECT_EQ(readBytes("out.txt"), "\"Ede\",12\r\n");
        EXPECT_TRUE(reporter.errors.empty());
    }
}

TEST_F(TableFileTest, AppendedRecordsGoBeforeTheBytesThatFollowedTheRecords) {
    // This file has a trailing end-of-file byte; the expected bytes put the appended GOUDA after
    // the three records, with that byte still after it.
    DbfFile file = wordTable();
    file.version = 0x83;
    file.languageDriver = 0x57;
    file.endOfFileByte = true;
    writeDbf("words.dbf", file);
    engine.openTable("words");
    engine.current().appendBlank();
    engine.current().setText("word", "GOUDA");
    engine.closeTable();

    file.rows.push_back(DbfRow{{"GOUDA", "", ""}});
    file = testing::changedOnFixedDate(file);
    EXPECT_EQ(readBytes("words.dbf"), testing::dbfBytes(file));
}

TEST_F(TableFileTest, AnUnchangedTableIsNotWritten) {
    writeDbf("words.dbf", wordTable());
    const std::string before = readBytes("words.dbf");
    engine.openTable("words");
    WorkArea& words = engine.current();
    // Each store repeats the bytes already there, and recall is used only on records that are not
    // deleted, so the close must write nothing, not even a new date.
    words.forEachRecord([&] {
        words.setText("word", words.text("word"));  // the same bytes
        if (!words.isDeleted()) words.recallRecord();
    });
    engine.closeAllTables();
    EXPECT_EQ(readBytes("words.dbf"), before);
}

TEST_F(TableFileTest, PackingRewritesTheFileWholeAndKeepsItsForeignBytes) {
    DbfFile file = wordTable();
    file.version = 0x83;
    // Five spare header bytes and the end-of-file byte are foreign to this engine but must survive
    // the rewrite.
    file.extraHeaderBytes = 5;
    file.endOfFileByte = true;
    writeDbf("words.dbf", file);
    engine.openTable("words");
    engine.current().packTable();  // written at once, before any close

    file.rows.erase(file.rows.begin() + 2);
    file = testing::changedOnFixedDate(file);
    EXPECT_EQ(readBytes("words.dbf"), testing::dbfBytes(file));
    std::vector<std::string> names;
    // After the pack, the folder must hold only words.dbf.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"words.dbf"});  // no temporary file left
}

// Many records appended to a table read from a file, some of them deleted
// on the way, then packed: the file holds the kept ones in order, whatever
// the record buffer went through while it grew and was packed.
TEST_F(TableFileTest, ManyAppendedRecordsPackToTheKeptOnesInOrder) {
    DbfFile file = wordTable();
    file.endOfFileByte = true;
    writeDbf("words.dbf", file);
    engine.openTable("words");
    WorkArea& words = engine.current();
    words.table().reserveRecords(1000);  // fewer than appended: growth continues past it
    for (int i = 0; i < 5000; ++i) {
        words.appendBlank();
        words.setText("word", "W" + std::to_string(i));
        // i stays below 5000, so i % 10000 is i itself and fits the count's width of 4.
        words.setNumber("wordcount", wholeNumber(i % 10000));
        // Records are deleted when i % 3 is 1 or i is a multiple of 7: 0, 1, 4, 7 and 10 go, while
        // 2, 3, 5, 6, 8 and 9 stay.
        if (i % 3 == 1 || i % 7 == 0) words.deleteRecord();
    }
    words.packTable();
    engine.closeAllTables();

    file.rows.erase(file.rows.begin() + 2);  // the deleted record of the file
    // The expected rows apply the same rule, so the kept ones follow the file's two surviving
    // records in order, each with a blank VARNAME.
    for (int i = 0; i < 5000; ++i) {
        if (i % 3 == 1 || i % 7 == 0) continue;
        file.rows.push_back(DbfRow{{"W" + std::to_string(i), std::to_string(i % 10000), ""}});
    }
    file = testing::changedOnFixedDate(file);
    EXPECT_EQ(readBytes("words.dbf"), testing::dbfBytes(file));
}

// The change count moves with every change of the records held, and only
// then: a store of the bytes already there is no change.
TEST_F(TableFileTest, TheChangeCountFollowsEveryChangeOfTheRecords) {
    writeDbf("words.dbf", wordTable());
    engine.openTable("words");
    WorkArea& words = engine.current();
    const Table& table = words.table();
    struct Step {
        std::string label;
        std::function<void()> change;
        bool counts;
    };
    // The steps share record 1 and run in order. The recall undoes the delete, so the first pack
    // drops only the file's deleted DELFT, and the second finds nothing to drop.
    const std::vector<Step> steps = {
        {"same text", [&] { words.goToRecord(1); words.setText("word", "PARIS"); }, false},
        {"other text", [&] { words.setText("word", "ROME"); }, true},
        {"same number", [&] { words.setNumber("wordcount", wholeNumber(3)); }, false},
        {"other number", [&] { words.setNumber("wordcount", wholeNumber(4)); }, true},
        {"delete", [&] { words.deleteRecord(); }, true},
        {"delete again", [&] { words.deleteRecord(); }, false},
        {"recall", [&] { words.recallRecord(); }, true},
        {"append", [&] { words.appendBlank(); }, true},
        {"pack dropping one", [&] { words.packTable(); }, true},
        {"pack dropping none", [&] { words.packTable(); }, false},
    };
    for (const Step& step : steps) {
        const std::uint64_t before = table.changeCount();
        step.change();
        // Only whether the count moved is checked, not by how much.
        EXPECT_EQ(table.changeCount() != before, step.counts) << step.label;
    }
}

TEST_F(TableFileTest, NumbersReadFromBlankAndStarredFieldsAreZero) {
    DbfFile file;
    file.fields = {numberField("N", 6, 2)};
    // A blank cell and a cell full of asterisks both read as 0; the other two read as written.
    file.rows = {DbfRow{{""}}, DbfRow{{"******"}}, DbfRow{{"-3.25"}}, DbfRow{{"12"}}};
    writeDbf("n.dbf", file);
    engine.openTable("n");
    std::vector<double> values;
    engine.current().forEachRecord([&] { values.push_back(engine.current().number("n").value); });
    EXPECT_EQ(values, (std::vector<double>{0.0, 0.0, -3.25, 12.0}));
}

// --- damaged files ---

struct Damage {
    std::string label;
    std::string bytes;
    std::string says;
};

std::vector<Damage> damagedFiles() {
    // Each damage starts from the plain word table: a 32-byte fixed header, three 32-byte
    // descriptors ending at 128, the end mark, then records of 22 bytes.
    const std::string good = testing::dbfBytes(wordTable());
    const std::size_t descriptorsEnd = 32 + 32 * 3;
    std::vector<Damage> cases;

    DbfFile shortFile = wordTable();
    // The count says 5 while only three records follow.
    shortFile.recordCount = 5;
    cases.push_back({"fewer records than the count", testing::dbfBytes(shortFile),
                     "the header says 5 records of 22 bytes, but the file holds only 3"});
    std::string cut = good;
    // Ten bytes off the end leave the third 22-byte record incomplete, so only two whole records
    // remain.
    cut.resize(good.size() - 10);
    cases.push_back({"a record cut short", cut, "holds only 2"});
    std::string smallHeader = good;
    // Byte 8 is the low byte of the header length; 128 stops just before the end mark.
    smallHeader[8] = static_cast<char>(descriptorsEnd);  // the end mark is left out
    cases.push_back({"header length too small", smallHeader, "header length 128 does not fit"});
    std::string recordLength = good;
    // Byte 10 is the low byte of the record length, so 22 becomes 30.
    recordLength[10] = 30;
    cases.push_back({"record length", recordLength, "record length 30 does not match"});
    // The file ends just where the end mark would be.
    cases.push_back({"no end mark", good.substr(0, descriptorsEnd), "no end mark (0x0D)"});
    std::string unknown = good;
    // The second descriptor starts at 64, and its byte 11 holds the field type.
    unknown[32 + 32 + 11] = 'Z';
    cases.push_back({"unknown type", unknown, "field 2 \"WORDCOUNT\" has the unknown type \"Z\""});
    // The same copy is reused with the type byte 0, which the report gives as a byte value rather
    // than a letter.
    unknown[32 + 32 + 11] = '\0';
    cases.push_back({"type byte 0", unknown, "field 2 \"WORDCOUNT\" has the unknown type byte 0"});
    // 20 bytes are fewer than the 32-byte fixed header.
    cases.push_back({"shorter than a header", good.substr(0, 20), "the file has 20 bytes"});
    std::string zeroWidth = good;
    // Byte 16 of the first descriptor is the width of WORD.
    zeroWidth[32 + 16] = 0;
    cases.push_back({"width 0", zeroWidth, "has the width 0"});
    return cases;
}

TEST_F(TableFileTest, DamagedTablesAreReportedAndLeftUnchanged) {
    for (const Damage& damage : damagedFiles()) {
        SCOPED_TRACE(damage.label);
        RecordingReporter reporter;
        {
            Engine local(reporter, systemFiles(), testing::fixedDate);
            writeBytes("words.dbf", damage.bytes);
            // Opening must throw and leave the area without a table; the single report must be
            // fatal, begin with the damaged prefix and name the particular fault.
            EXPECT_THROW(local.openTable("words"), RunEnded);
            EXPECT_FALSE(local.current().hasTable());
        }
        ASSERT_EQ(reporter.errors.size(), 1u);
        const RunError& error = reporter.errors[0];
        EXPECT_EQ(error.code, ErrorCode::DamagedTable);
        EXPECT_EQ(error.severity, Severity::Fatal);
        EXPECT_EQ(error.text.rfind("table \"words.dbf\" is damaged: ", 0), 0u) << error.text;
        EXPECT_NE(error.text.find(damage.says), std::string::npos) << error.text;
        EXPECT_EQ(readBytes("words.dbf"), damage.bytes);
    }
}

// Every cut and every odd byte in the header: the table either opens and
// every field of every record reads and writes within the file's bytes, or
// it is reported as damaged and the file stays as it was. Run under the
// sanitizers, a read past a buffer fails the suite.
TEST_F(TableFileTest, CutAndCorruptedFilesOpenSafelyOrAreReportedAsDamaged) {
    DbfFile source = wordTable();
    source.endOfFileByte = true;
    const std::string good = testing::dbfBytes(source);
    // 32 + 32 × 3 + 1 = 129 header bytes, each one corrupted in turn.
    const std::size_t headerLength = 32 + 32 * source.fields.size() + 1;
    std::vector<std::string> variants;
    // Every prefix, from 0 bytes up to one byte short of the whole file.
    for (std::size_t length = 0; length < good.size(); ++length) variants.push_back(good.substr(0, length));
    for (std::size_t at = 0; at < headerLength; ++at) {
        // Eight values at each header position: 129 × 8 = 1032 corrupted files besides the
        // prefixes.
        for (unsigned char byte : {0x00, 0x01, 0x0D, 0x1A, 0x20, 0x2A, 0x7F, 0xFF}) {
            std::string corrupted = good;
            corrupted[at] = static_cast<char>(byte);
            variants.push_back(corrupted);
        }
    }
    for (std::size_t i = 0; i < variants.size(); ++i) {
        SCOPED_TRACE("variant " + std::to_string(i));
        writeBytes("words.dbf", variants[i]);
        RecordingReporter reporter;
        bool opened = false;
        try {
            // The engine is made inside the try, so a throw from openTable ends the engine before
            // the catch checks the file.
            Engine local(reporter, systemFiles(), testing::fixedDate);
            local.openTable("words");
            opened = true;
            WorkArea& words = local.current();
            // When the table opens, every field of every record is read and then written back
            // changed: texts grow by one character and numbers by 1. Overflows are recoverable and
            // do not throw here.
            for (words.goTop(); !words.atEnd(); words.skipRecords()) {
                for (int position = 1; position <= words.fieldCount(); ++position) {
                    const FieldRef field = *words.fieldAt(position);
                    if (field.numeric) {
                        words.setNumber(field, words.number(field).value + 1);
                    } else {
                        words.setText(field, std::string(words.text(field)) + "x");
                    }
                }
            }
        } catch (const RunEnded& ended) {
            // A RunEnded may come only from opening; once the table is open, no access may end the
            // run.
            ASSERT_FALSE(opened) << ended.error.text;
            EXPECT_EQ(ended.error.code, ErrorCode::DamagedTable) << ended.error.text;
            EXPECT_EQ(ended.error.text.rfind("table \"words.dbf\" is damaged: ", 0), 0u);
            EXPECT_EQ(readBytes("words.dbf"), variants[i]);
        }
    }
}

TEST_F(TableFileTest, AMissingTableCannotBeOpened) {
    // The report gives the name with its .dbf extension.
    EXPECT_THROW(engine.openTable("words"), RunEnded);
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0].code, ErrorCode::CannotOpenTable);
    EXPECT_EQ(errors.errors[0].text, "cannot open table \"words.dbf\": no such file");

    // A folder with the table's name gets its own message; back() is checked because the first
    // report is still held.
    std::filesystem::create_directory("words.dbf");
    EXPECT_THROW(engine.openTable("words"), RunEnded);
    EXPECT_EQ(errors.errors.back().text, "cannot open table \"words.dbf\": it is a folder");
}

// --- field overflow ---

TEST_F(TableFileTest, OverflowsAreReportedAndStoredCutOrLeftBlank) {
    struct Case {
        std::string label;
        std::string field;
        std::optional<std::string> text;  // else the number
        double number;
        std::string stored;
        std::optional<ErrorCode> reported;
    };
    // Worked widths: "Amsterdam, Netherlands" keeps its first 10 characters. 123456 needs 6 places
    // in DESC's 5. 99999.9996 at three decimals rounds to 100000.000, 10 characters in OBSERVED's
    // 9, and -10000.000 is also 10. 99999 fills DESC exactly. Blanks past the width are no
    // overflow.
    const std::vector<Case> cases = {
        {"text too long", "city", "Amsterdam, Netherlands", 0, "Amsterdam,", ErrorCode::TextTooLong},
        {"trailing blanks aside", "city", "Leiden        ", 0, "Leiden    ", std::nullopt},
        {"number too wide", "desc", std::nullopt, 123456, "     ", ErrorCode::NumberTooWide},
        {"wide after rounding", "observed", std::nullopt, 99999.9996, "         ",
         ErrorCode::NumberTooWide},
        {"wide by its sign", "observed", std::nullopt, -10000, "         ", ErrorCode::NumberTooWide},
        {"rounded half away", "latit", std::nullopt, 52.370225, "  52.37023", std::nullopt},
        {"rounded half away, negative", "latit", std::nullopt, -4.000005, "  -4.00001", std::nullopt},
        {"fits exactly", "desc", std::nullopt, 99999, "99999", std::nullopt},
    };
    DbfFile file;
    file.fields = {textField("CITY", 10), numberField("DESC", 5), numberField("OBSERVED", 9, 3),
                   numberField("LATIT", 10, 5)};
    file.rows = {DbfRow{{"x", "1", "1", "1"}}};
    writeDbf("ucities.dbf", file);
    engine.openTable("ucities");
    WorkArea& cities = engine.current();
    // All cases store into the same record one after another, and the reports are cleared before
    // each.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        errors.errors.clear();
        const FieldRef field = cities.requireField(c.field);
        if (c.text) {
            cities.setText(field, *c.text);
        } else {
            cities.setNumber(field, c.number);
        }
        // text() gives the raw cell: blanks after a number that is too wide, otherwise the rounded
        // value right-aligned or the cut text.
        EXPECT_EQ(cities.text(field), c.stored);
        if (!c.reported) {
            EXPECT_TRUE(errors.errors.empty());
            continue;
        }
        ASSERT_EQ(errors.errors.size(), 1u);
        EXPECT_EQ(errors.errors[0].code, *c.reported);
        // Overflows are recoverable, so this reporter lets the run go on.
        EXPECT_EQ(errors.errors[0].severity, Severity::Recoverable);
        EXPECT_NE(errors.errors[0].text.find("\"ucities.dbf\""), std::string::npos);
        EXPECT_NE(errors.errors[0].text.find("\"" + upperCase(c.field) + "\""), std::string::npos)
            << errors.errors[0].text;
    }
    // DESC still holds 99999 from the last case; a store that is too wide then leaves it blank,
    // and blank reads 0.
    EXPECT_EQ(cities.number("desc").value, 99999.0);
    cities.setNumber("desc", wholeNumber(123456));
    EXPECT_EQ(cities.number("desc").value, 0.0);  // left blank reads 0
}

TEST_F(TableFileTest, AReportThatEndsTheRunLeavesTheStoredValue) {
    // This reporter throws on every report, recoverable ones included; the cut text must already
    // be stored when the throw comes.
    testing::RecordingReporter ending;
    ending.endsOnEveryReport = true;  // even on a recoverable overflow
    writeDbf("words.dbf", wordTable());
    {
        Engine local(ending, systemFiles(), testing::fixedDate);
        local.openTable("words");
        EXPECT_THROW(local.current().setText("word", "A WORD LONGER THAN TWELVE"), RunEnded);
        EXPECT_EQ(local.current().text("word"), "A WORD LONGE");
    }  // closing writes the cut text
    // The fixture's engine reopens the file the local engine wrote when it closed, and finds the
    // cut text there.
    engine.openTable("words");
    EXPECT_EQ(engine.current().text("word"), "A WORD LONGE");
}

}  // namespace
}  // namespace norvel
