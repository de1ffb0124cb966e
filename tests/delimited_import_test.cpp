// The comma-separated import: columns, quotes, numbers, line ends and the
// line buffer, checked on the bytes of the records it appends.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/delimited_import.h"
#include "platform/engine.h"
#include "platform/field_rows.h"
#include "support/recording_reporter.h"
#include "support/table_records.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::blank;
using testing::left;
using testing::readBytes;
using testing::RecordingReporter;
using testing::right;
using testing::TempFolder;
using testing::writeBytes;

// The table every case imports into: A N10.5, B N10.5, T C20, U C5, C N6.
constexpr int kHeaderLength = 32 * 5 + 33;
// One mark byte and the field widths 10, 10, 20, 5 and 6 give 52 bytes. Records follow a header of
// 32 bytes per field plus 33, which is 193.
constexpr int kRecordLength = 1 + 10 + 10 + 20 + 5 + 6;
// Its line buffer: the field widths, two bytes per field and 1,024 bytes;
// a read takes one byte less.
constexpr int kLongestRead = 51 + 2 * 5 + 1024 - 1;

// A record as stored: the mark byte, then A, B, T, U and C.
std::string record(const std::string& a, const std::string& b, std::string_view t,
                   std::string_view u, const std::string& c) {
    // Text fields are padded on the right to their widths. The numbers come in already
    // right-aligned by the caller.
    return " " + a + b + left(t, 20) + left(u, 5) + c;
}

class DelimitedImport : public ::testing::Test {
protected:
    DelimitedImport() {
        engine.selectArea(1);
        // Type letters are given in lower case here.
        const FieldRow columns[] = {{"a", 'n', 10, 5}, {"b", 'n', 10, 5}, {"t", 'c', 20, 0},
                                    {"u", 'c', 5, 0},  {"c", 'n', 6, 0}};
        // The table is created in area 1, which the test selected above, so engine.current() is
        // the import target in every case.
        createTableWithFields(engine, "import", "temp", columns);
    }

    // Imports the text and gives the records as the file stores them.
    std::vector<std::string> importRecords(std::string_view text) {
        writeBytes("in.txt", text);
        appendFromDelimited(engine.current(), "in.txt");
        // Closing writes the appended records to import.dbf, so they can be checked as bytes.
        engine.closeAllTables();
        const std::string bytes = readBytes("import.dbf");
        std::vector<std::string> records;
        // Only whole records are taken; any bytes after the last full record are skipped.
        for (std::size_t at = kHeaderLength; at + kRecordLength <= bytes.size(); at += kRecordLength) {
            records.push_back(bytes.substr(at, kRecordLength));
        }
        return records;
    }

    TempFolder folder;
    // Every report goes here; the tests expect none.
    RecordingReporter errors;
    Engine engine{errors, systemFiles()};
};

struct LineCase {
    const char* what;
    std::string line;
    std::string expected;
};

TEST_F(DelimitedImport, TakesEachLineIntoOneRecordByTheColumnRules) {
    const std::string one = right("1.00000", 10), two = right("2.00000", 10);
    const std::string zero = right("0.00000", 10);
    const std::vector<LineCase> cases = {
        {"plain columns", "52.3702,4.89517,Amsterdam,city,5",
         record(right("52.37020", 10), right("4.89517", 10), "Amsterdam", "city", right("5", 6))},
        {"a quoted text keeps its commas", "1,2,\"Amsterdam, NL\",city,5",
         record(one, two, "Amsterdam, NL", "city", right("5", 6))},
        {"after the closing quote the rest of the column is skipped", "1,2,\"Paris\" France,xy,3",
         record(one, two, "Paris", "xy", right("3", 6))},
        {"a blank before the quote: cut at the comma, quote kept", "1,2, \"Paris, France\",9",
         record(one, two, "\"Paris", "Franc", right("9", 6))},
        {"a quote without its closing quote runs to the line end", "1,2,\"Paris, France",
         record(one, two, "Paris, France", "", blank(6))},
        {"coordinates of 11 and more characters are cut to 10 before reading",
         "52.37022501,-4.1234567890", record(right("52.37023", 10), right("-4.12346", 10), "", "", blank(6))},
        {"a quoted number reads 0", "\"52.1\",4", record(zero, right("4.00000", 10), "", "", blank(6))},
        {"an empty column stores 0, a missing one stays blank", ",4,x",
         record(zero, right("4.00000", 10), "x", "", blank(6))},
        {"numbers too wide for their fields are left blank", "12345678901,-12345,t,u,1234567",
         record(blank(10), blank(10), "t", "u", "123456")},
        {"a point before or after the digits", ".5,5.,t,u,+3",
         record(right("0.50000", 10), right("5.00000", 10), "t", "u", right("3", 6))},
        {"no exponent; blanks before a number; a sign alone reads 0", "1e5,  -7.25x,t,u,-",
         record(one, right("-7.25000", 10), "t", "u", right("0", 6))},
        {"a tab before a number, or a point alone, reads 0; a last empty column stores 0", "\t7,.,t,u,",
         record(zero, zero, "t", "u", right("0", 6))},
        {"texts are cut to their fields", "1,2,ABCDEFGHIJKLMNOPQRSTUVWXYZ,uvwxyz",
         record(one, two, "ABCDEFGHIJKLMNOPQRST", "uvwxy", blank(6))},
        {"blanks and tabs before a text are skipped; an inner quote is a character", "1,2, \t ab\"cd ,,7",
         record(one, two, "ab\"cd ", "", right("7", 6))},
        {"columns beyond the last field are ignored", "1,2,t,u,3,extra,\"more\"",
         record(one, two, "t", "u", right("3", 6))},
        {"an empty line gives a blank record", "", record(blank(10), blank(10), "", "", blank(6))},
        {"every CR at the end is removed", "1,2,cr\r\r", record(one, two, "cr", "", blank(6))},
        {"an end-of-file byte at the end is removed", "1,2,eof\x1a\r", record(one, two, "eof", "", blank(6))},
        {"a CR inside a line is a character", "1,2,a\rb", record(one, two, "a\rb", "", blank(6))},
    };
    // One line per case, each ended by a line feed, so record i comes from case i.
    std::string text;
    for (const LineCase& c : cases) text += c.line + "\n";
    text += "9,9,last";  // the last line needs no line feed

    const std::vector<std::string> records = importRecords(text);

    // Each case gives exactly one record, plus one for the final line.
    ASSERT_EQ(records.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(records[i], cases[i].expected) << cases[i].what;
    }
    EXPECT_EQ(records.back(), record(right("9.00000", 10), right("9.00000", 10), "last", "", blank(6)));
    EXPECT_TRUE(errors.errors.empty()) << "the import cuts and blanks without reports";
}

TEST_F(DelimitedImport, ALineLongerThanTheBufferIsSplitAndItsRestReadAsTheNextLine) {
    // The prefix "1,2,fits," is 9 bytes; with the x's and the line feed, the line is exactly
    // kLongestRead bytes long. One read takes it whole, and U gets the first 5 x's.
    const std::string fits = "1,2,fits," + std::string(kLongestRead - 1 - 9, 'x') + "\n";
    ASSERT_EQ(fits.size(), static_cast<std::size_t>(kLongestRead));
    // The first 4 bytes and the y's make exactly kLongestRead bytes with no line feed. The read
    // stops there, and "7,8,tail" is read as a line of its own.
    const std::string head = "3,4," + std::string(kLongestRead - 4, 'y');
    const std::string split = head + "7,8,tail\n";

    const std::vector<std::string> records = importRecords(fits + split);

    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], record(right("1.00000", 10), right("2.00000", 10), "fits", std::string(5, 'x'), blank(6)));
    // T keeps the first 20 y's; no column follows them in the cut line, so U is empty.
    EXPECT_EQ(records[1], record(right("3.00000", 10), right("4.00000", 10), std::string(20, 'y'), "", blank(6)));
    EXPECT_EQ(records[2], record(right("7.00000", 10), right("8.00000", 10), "tail", "", blank(6)));
}

TEST_F(DelimitedImport, ALineEndThatFallsBehindTheBufferBecomesABlankRecord) {
    // This fills one read exactly, so "\r\n" is left for the next read. That read removes the CR
    // and finds an empty line, which gives a blank record.
    const std::string full = "5,6,t," + std::string(kLongestRead - 6, 'z');
    const std::vector<std::string> records = importRecords(full + "\r\n");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], record(blank(10), blank(10), "", "", blank(6)));
}

TEST_F(DelimitedImport, AnEmptyFileAddsNothing) {
    // No line, so not even a blank record is appended.
    EXPECT_TRUE(importRecords("").empty());
}

TEST(DelimitedImportFile, AMissingFileAddsNothing) {
    TempFolder folder;
    RecordingReporter errors;
    Engine engine(errors, systemFiles());
    const FieldRow fields[] = {{"t", 'c', 5, 0}};
    createTableWithFields(engine, "import", "temp", fields);
    // A missing file leaves the table as it was and reports nothing.
    appendFromDelimited(engine.current(), "missing.txt");
    EXPECT_EQ(engine.current().recordCount(), 0);
    EXPECT_TRUE(errors.errors.empty());
}

}  // namespace
}  // namespace norvel
