// The fixed-column import: how lines are read, split, stripped and cut into
// the fields of a table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/field_rows.h"
#include "platform/fixed_import.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::RecordingReporter;
using testing::TempFolder;
using testing::writeBytes;

// "t.dbf" with the given fields, empty and open in area 1.
WorkArea& createTable(Engine& engine, const std::vector<FieldRow>& fields) {
    engine.selectArea(1);
    createTableWithFields(engine, "t", "temp", fields);
    return engine.current();
}

// Every record as the bytes of its fields, joined in field order.
std::vector<std::string> recordTexts(WorkArea& table) {
    std::vector<std::string> records;
    table.goTop();
    for (; !table.atEnd(); table.skipRecords(1)) {
        std::string record;
        for (int position = 1; position <= table.fieldCount(); ++position) {
            record += table.text(table.fieldName(position));
        }
        records.push_back(record);
    }
    return records;
}

// Two text fields of 3 and 5 bytes: a record of 8 bytes, lines read
// through a buffer of 8 + 2 * 2 + 1024 = 1036 bytes, at most 1035 a read.
const std::vector<FieldRow> kTwoTexts = {{"a", 'c', 3, 0}, {"b", 'c', 5, 0}};
constexpr std::size_t kLongestRead = 1035;

struct ImportCase {
    const char* what;
    std::string file;
    std::vector<std::string> records;
};

std::vector<ImportCase> importCases() {
    const std::string x(kLongestRead, 'x');
    return {
        {"bytes cut into the fields in order", "abcdefgh\n", {"abcdefgh"}},
        {"a short line padded with blanks", "ab\n", {"ab      "}},
        {"bytes beyond the record dropped", "abcdefghijkl\n", {"abcdefgh"}},
        {"an empty line gives a blank record", "abc\n\ndef\n", {"abc     ", "        ", "def     "}},
        {"line ends stripped in any mix", "ab\r\r\n\x1a\ncd\x1a\r\nef\n\r\n",
         {"ab      ", "        ", "cd      ", "ef      ", "        "}},
        {"only a line feed ends a line", "ab\rcd\n", {"ab\rcd   "}},
        {"the last line needs no line end", "ab\ncd", {"ab      ", "cd      "}},
        {"a byte 26 after the last line is an empty line", "ab\n\x1a", {"ab      ", "        "}},
        {"bytes pass unchanged", std::string("\xC9\0,\"q\" \t\n", 8), {std::string("\xC9\0,\"q\" \t", 8)}},
        {"an empty file adds nothing", "", {}},
        {"a line that fills the buffer stays whole", x.substr(1) + "\n", {"xxxxxxxx"}},
        {"a longer line is split and its rest is the next line", x + "yz\n",
         {"xxxxxxxx", "yz      "}},
        {"a line end split off gives a blank record", x + "\r\n", {"xxxxxxxx", "        "}},
    };
}

TEST(FixedImport, LinesBecomeRecords) {
    for (const ImportCase& c : importCases()) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        RecordingReporter errors;
        Engine engine(errors, systemFiles());
        WorkArea& table = createTable(engine, kTwoTexts);
        writeBytes("in.txt", c.file);
        appendFromFixed(table, "in.txt");
        EXPECT_EQ(recordTexts(table), c.records);
        EXPECT_TRUE(errors.errors.empty());
    }
}

TEST(FixedImport, AMissingFileAddsNothing) {
    TempFolder folder;
    RecordingReporter errors;
    Engine engine(errors, systemFiles());
    WorkArea& table = createTable(engine, kTwoTexts);
    appendFromFixed(table, "missing.txt");
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_TRUE(errors.errors.empty());
}

// Lines of every length from 0 to 99 bytes, many times over, cross the
// import's own read blocks at every possible place.
TEST(FixedImport, ManyLinesKeepTheirOrderAcrossReadBlocks) {
    TempFolder folder;
    RecordingReporter errors;
    Engine engine(errors, systemFiles());
    WorkArea& table = createTable(engine, kTwoTexts);
    std::string file;
    std::vector<std::string> expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string number = std::to_string(i);
        const std::string line = number + std::string(static_cast<std::size_t>(i % 100), '-');
        file += line + (i % 3 == 0 ? "\r\n" : "\n");
        std::string record = line.substr(0, 8);
        record.resize(8, ' ');
        expected.push_back(record);
    }
    writeBytes("in.txt", file);
    appendFromFixed(table, "in.txt");
    EXPECT_EQ(recordTexts(table), expected);
}

TEST(FixedImport, AppendsAfterTheRecordsTheTableHas) {
    TempFolder folder;
    RecordingReporter errors;
    Engine engine(errors, systemFiles());
    WorkArea& table = createTable(engine, kTwoTexts);
    table.appendBlank();
    table.setText("a", "old");
    writeBytes("in.txt", "new\n");
    appendFromFixed(table, "in.txt");
    EXPECT_EQ(recordTexts(table), (std::vector<std::string>{"old     ", "new     "}));
}

// A numeric field takes the number its bytes begin with; one too wide for
// the field after rounding is left blank, without a report.
TEST(FixedImport, NumericFieldsTakeTheNumberOfTheirBytes) {
    TempFolder folder;
    RecordingReporter errors;
    Engine engine(errors, systemFiles());
    WorkArea& table = createTable(engine, {{"n", 'n', 5, 1}, {"c", 'c', 2, 0}});
    writeBytes("in.txt", "12.36ab\n99999zz\nxyz  cd\n");
    appendFromFixed(table, "in.txt");
    EXPECT_EQ(recordTexts(table),
              (std::vector<std::string>{" 12.4ab", "     zz", "  0.0cd"}));
    EXPECT_TRUE(errors.errors.empty());
}

TEST(FixedImport, AnAreaWithoutATableIsReported) {
    TempFolder folder;
    RecordingReporter errors;
    Engine engine(errors, systemFiles());
    writeBytes("in.txt", "abc\n");
    EXPECT_THROW(appendFromFixed(engine.area(4), "in.txt"), RunEnded);
    ASSERT_EQ(errors.errors.size(), 1u);
    EXPECT_EQ(errors.errors[0].code, ErrorCode::NoTableInArea);
}

}  // namespace
}  // namespace norvel
