// The finishing copy: leading break, replacements after the first 10 bytes,
// trailing blanks of the last short block, and a safe replacement of the
// output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/formats/finishing_copy.h"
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

const std::string kHead = "\n123456789";  // a full head: 10 bytes with its break

struct Case {
    const char* what;
    std::string capture;
    Replacements replacements;
    std::string expected;
};

TEST(FinishingCopy, CopiesByTheBlockRules) {
    const std::string fullBlockEndingInBlanks = repeated("x", 509) + "   ";
    const std::string shortBlockEndingInBlanks = repeated("x", 508) + "   ";
    const Case cases[] = {
        {"only a line feed", "\n", Replacements::Standard, ""},
        {"empty", "", Replacements::Standard, ""},
        {"one row", "\n0,1", Replacements::Standard, "0,1"},
        {"two rows", "\n0,1\n1,0", Replacements::Standard, "0,1\n1,0"},
        {"no leading break", "0,1\r\n1,0\r\n", Replacements::Standard, "0,1\r\n1,0\r\n"},
        {"CR LF as the leading break", "\r\nabc", Replacements::Standard, "abc"},
        {"lone CR is no break", "\rabc", Replacements::Standard, "\rabc"},
        {"only one break dropped", "\n\nabc", Replacements::Standard, "\nabc"},
        {"short head loses its trailing blanks", "\nab  ", Replacements::Standard, "ab"},
        {"line feed at the end stays", "\nab \n", Replacements::Standard, "ab \n"},
        {"no replacements in a short head", "\nA&B\x1a  ", Replacements::Overlay, "A&B\x1a"},
        {"no replacements in the head", "\nA&B\x1a" "56789x&y", Replacements::Overlay,
         "A&B\x1a" "56789xy"},
        {"standard body", kHead + "A&B\x1a" "C", Replacements::Standard, "123456789A&BC"},
        {"overlay body", kHead + "A&B\x1a" "C", Replacements::Overlay, "123456789ABC"},
        {"GPS body", kHead + "A&B\x1a" "C", Replacements::Gps, "123456789A&B\r\nC"},
        {"end-of-file byte at the very end", kHead + "ab\x1a", Replacements::Standard,
         "123456789ab"},
        {"blanks before a removed end-of-file byte", kHead + "ab \x1a", Replacements::Standard,
         "123456789ab"},
        {"full body block keeps its blanks", kHead + fullBlockEndingInBlanks,
         Replacements::Standard, "123456789" + fullBlockEndingInBlanks},
        {"short body block drops them", kHead + shortBlockEndingInBlanks, Replacements::Standard,
         "123456789" + repeated("x", 508)},
        {"blanks of a full block kept, of the short one after it dropped",
         kHead + fullBlockEndingInBlanks + "y  ", Replacements::Standard,
         "123456789" + fullBlockEndingInBlanks + "y"},
        {"a full block shortened by a removal is still written whole",
         kHead + repeated("x", 510) + " \x1a", Replacements::Standard,
         "123456789" + repeated("x", 510) + " "},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeBytes("temp.txt", c.capture);
        EXPECT_TRUE(finishCapture(systemFiles(), "out.txt", c.replacements)) << c.what;
        EXPECT_EQ(readBytes("out.txt"), c.expected) << c.what;
    }
}

TEST(FinishingCopy, ReplacesInEveryBlockOfALongBody) {
    TempFolder folder;
    // 3 bytes a piece: replacements fall on every block seam.
    writeBytes("temp.txt", kHead + repeated("a&\x1a", 700) + "   ");
    finishCapture(systemFiles(), "overlay.kml", Replacements::Overlay);
    finishCapture(systemFiles(), "gps.txt", Replacements::Gps);
    EXPECT_EQ(readBytes("overlay.kml"), "123456789" + repeated("a", 700));
    EXPECT_EQ(readBytes("gps.txt"), "123456789" + repeated("a&\r\n", 700));
}

TEST(FinishingCopy, ReplacesTheOutputAndTouchesNothingElse) {
    TempFolder folder;
    writeBytes("out.txt", "an older and longer output");
    std::filesystem::permissions("out.txt", std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_write |
                                                std::filesystem::perms::group_read);
    writeBytes("temp.txt", "\nnew");
    EXPECT_TRUE(finishCapture(systemFiles(), "out.txt", Replacements::Standard));
    EXPECT_EQ(readBytes("out.txt"), "new");
    EXPECT_EQ(std::filesystem::status("out.txt").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++files;
    EXPECT_EQ(files, 2);  // the capture file and the output, no leftovers
}

TEST(FinishingCopy, MissingCaptureFileGivesAnEmptyOutput) {
    TempFolder folder;
    writeBytes("out.txt", "old");
    EXPECT_TRUE(finishCapture(systemFiles(), "out.txt", Replacements::Standard));
    EXPECT_EQ(readBytes("out.txt"), "");
}

TEST(FinishingCopy, AnOutputThatCannotBeWrittenIsReportedAndLeavesNothing) {
    TempFolder folder;
    writeBytes("temp.txt", "\nabc");
    EXPECT_FALSE(finishCapture(systemFiles(), "missing-folder/out.txt", Replacements::Standard));
    EXPECT_FALSE(std::filesystem::exists("missing-folder"));
}

}  // namespace
}  // namespace norvel
