// The line-end normalising copy: LF and CR LF become CR LF, also across
// the 100-byte block seam; CR pairs join; trailing blanks of the last short
// block go.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/formats/line_ends.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Each case feeds one source through the copy and compares the bytes that come out; the 99-byte
// prefix built below puts the byte after it exactly at byte 100, the last byte of the first block.
TEST(NormaliseLineEnds, EditsEachBlock) {
    const std::string x99 = repeated("x", 99);
    struct Case {
        const char* what;
        std::string source;
        std::string expected;
    };
    // Trailing blanks go only from a short last block: 97 x's and 3 blanks fill exactly 100 bytes
    // and keep them, while 98 x's and 4 blanks make a full block ending in 2 blanks, kept, and a
    // 2-byte short block of blanks, dropped.
    const Case cases[] = {
        {"LF", "a\nb", "a\r\nb"},
        {"CR LF", "a\r\nb", "a\r\nb"},
        {"lone CR", "a\rb", "a\rb"},
        {"CR CR", "a\r\rb", "a\rb"},
        {"CR CR CR: one pair joined", "a\r\r\rb", "a\r\rb"},
        // LF first becomes CR LF, then the first two CRs join: CR CR LF.
        {"CR CR LF", "a\r\r\nb", "a\r\r\nb"},
        {"LF LF", "\n\n", "\r\n\r\n"},
        {"empty", "", ""},
        {"trailing blanks of the last block", "ab  ", "ab"},
        {"blanks before a line end stay", "ab \n", "ab \r\n"},
        {"only blanks", "   ", ""},
        {"CR at byte 100, LF at byte 101", x99 + "\r\ny", x99 + "\r\ny"},
        {"LF at byte 100", x99 + "\ny", x99 + "\r\ny"},
        {"LF at byte 101 after another byte", x99 + "z\ny", x99 + "z\r\ny"},
        {"CR at byte 100 without LF", x99 + "\ry", x99 + "\ry"},
        {"CR at byte 100, CR at byte 101: each block by itself", x99 + "\r\ry", x99 + "\r\ry"},
        {"exactly 100 bytes keep their blanks", repeated("x", 97) + "   ",
         repeated("x", 97) + "   "},
        {"blanks of a full block kept, of the short one after it dropped",
         repeated("x", 98) + "    ", repeated("x", 98) + "  "},
    };
    for (const Case& c : cases) {
        // Each case gets its own TempFolder, so in.txt and out.txt start fresh for every case.
        TempFolder folder;
        writeBytes("in.txt", c.source);
        EXPECT_TRUE(normaliseLineEnds(systemFiles(), "in.txt", "out.txt")) << c.what;
        EXPECT_EQ(readBytes("out.txt"), c.expected) << c.what;
    }
}

TEST(NormaliseLineEnds, LineEndsSplitAtEverySeamPosition) {
    TempFolder folder;
    // Lines of 7 bytes put their CR LF across the block seam now and then.
    const std::string crlfLines = repeated("abcde\r\n", 300);
    writeBytes("crlf.txt", crlfLines);
    writeBytes("lf.txt", repeated("abcdef\n", 300));
    ASSERT_TRUE(normaliseLineEnds(systemFiles(), "crlf.txt", "crlf2.txt"));
    ASSERT_TRUE(normaliseLineEnds(systemFiles(), "lf.txt", "lf2.txt"));
    EXPECT_EQ(readBytes("crlf2.txt"), crlfLines);
    EXPECT_EQ(readBytes("lf2.txt"), repeated("abcdef\r\n", 300));
}

TEST(NormaliseLineEnds, MissingSourceGivesAnEmptyDestination) {
    TempFolder folder;
    // An out-of-date destination shows that a missing source still leaves it empty rather than
    // untouched.
    writeBytes("geo2.txt", "from an earlier run");
    EXPECT_TRUE(normaliseLineEnds(systemFiles(), "geo.txt", "geo2.txt"));
    EXPECT_EQ(readBytes("geo2.txt"), "");
}

TEST(NormaliseLineEnds, DestinationThatCannotBeWrittenIsReported) {
    TempFolder folder;
    writeBytes("geo.txt", "a\nb");
    EXPECT_FALSE(normaliseLineEnds(systemFiles(), "geo.txt", "missing-folder/geo2.txt"));
    // A failed write must not create the destination's folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists("missing-folder"));
}

}  // namespace
}  // namespace norvel
