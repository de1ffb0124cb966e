// The finishing copy: leading break, replacements after the first 10 bytes,
// trailing blanks of the last short block, and a safe replacement of the
// output.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/channel.h"
#include "run/formats/finishing_copy.h"
#include "support/console_capture.h"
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

// The capture's first ten bytes are a line feed and nine digits, so a body that follows is the
// first text the replacements can reach; the leading line feed is dropped and the digits are
// copied unchanged.
const std::string kHead = "\n123456789";  // a full head: 10 bytes with its break

// One row of the block rules: the bytes put in temp.txt, the replacements asked for, and the exact
// bytes the output must hold. `what` labels a failure.
struct Case {
    const char* what;
    std::string capture;
    Replacements replacements;
    std::string expected;
};

std::vector<Case> blockRuleCases() {
    // After the 10-byte head, 509 + 3 = 512 body bytes make a full block, which keeps its trailing
    // blanks, while 508 + 3 = 511 make a short one, which loses them.
    const std::string fullBlockEndingInBlanks = repeated("x", 509) + "   ";
    const std::string shortBlockEndingInBlanks = repeated("x", 508) + "   ";
    // In the last case the body is 510 + 2 = 512 bytes, so its block is full. Removing the
    // end-of-file byte leaves 511, yet the blank before it stays, so fullness is judged on the
    // capture's bytes.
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
    // The array only gathers the brace-initialised cases; the vector lets the piece-by-piece test
    // append more.
    return std::vector<Case>(std::begin(cases), std::end(cases));
}

TEST(FinishingCopy, CopiesByTheBlockRules) {
    for (const Case& c : blockRuleCases()) {
        // Each case gets a fresh folder, so no output or capture from an earlier case is read.
        TempFolder folder;
        writeBytes("temp.txt", c.capture);
        // No capture name is passed: finishCapture reads "temp.txt" from the current folder.
        EXPECT_TRUE(finishCapture(systemFiles(), "out.txt", c.replacements)) << c.what;
        EXPECT_EQ(readBytes("out.txt"), c.expected) << c.what;
    }
}

// Fed piece by piece, as the lines of a capture come, the copy gives what
// it gives from the capture file, whatever the pieces' sizes.
TEST(FinishingCopy, FedPieceByPieceGivesTheBytesOfTheCopyFromTheFile) {
    std::vector<Case> cases = blockRuleCases();
    std::string longBody = kHead;
    // That is 30000 pieces of 3 bytes, 90000 bytes in all. Every 97th piece holds both replaced
    // bytes, so replacements fall at many offsets within the blocks, and even 70000-byte pieces
    // split the capture in two.
    for (int i = 0; i < 30000; ++i) longBody += i % 97 == 0 ? "&\x1a " : "ab ";
    longBody += "   ";
    for (Replacements replacements :
         {Replacements::Standard, Replacements::Overlay, Replacements::Gps}) {
        // An empty expected value marks a case that is only compared with the copy made from the
        // file.
        cases.push_back({"long body", longBody, replacements, ""});
    }
    for (const Case& c : cases) {
        TempFolder folder;
        writeBytes("temp.txt", c.capture);
        ASSERT_TRUE(finishCapture(systemFiles(), "from-file.txt", c.replacements));
        const std::string fromFile = readBytes("from-file.txt");
        if (!c.expected.empty()) {
            EXPECT_EQ(fromFile, c.expected) << c.what;
        }
        // The sizes run from single bytes through 511, 512 and 513, around the block size, up to
        // pieces larger than any short capture, which then arrives in one add.
        for (std::size_t piece : {1u, 3u, 10u, 511u, 512u, 513u, 4096u, 70000u}) {
            FinishingCopy copy(systemFiles(), "fed.txt", c.replacements);
            // substr clamps the last piece to the bytes left, so an uneven split still feeds every
            // byte once.
            for (std::size_t at = 0; at < c.capture.size(); at += piece) {
                copy.add(std::string_view(c.capture).substr(at, piece));
            }
            ASSERT_TRUE(copy.finish());
            EXPECT_EQ(readBytes("fed.txt"), fromFile) << c.what << ", pieces of " << piece;
        }
    }
}

// A followed capture: the output is finished from the printed lines as the
// finishing copy of a capture file holding them would be, the lines never
// reach a capture file ("temp.txt" is erased and stays away), and an output
// never finished stays as it was.
TEST(FinishingCopy, AFollowedCaptureFinishesTheOutputFromThePrintedLines) {
    TempFolder folder;
    testing::CapturedConsole screen;
    Channel channel(screen.console(), systemFiles());
    // Each line ends in blanks and holds both bytes the overlay replaces, and the final empty line
    // leaves a line end after the last one.
    const auto printAll = [&] {
        for (int i = 0; i < 2000; ++i) channel.printLine({"line", std::to_string(i), "A&B\x1a  "});
        channel.printLine();
    };
    // The same lines through a capture file, for the bytes to expect.
    beginCapture(channel);
    printAll();
    endCapture(channel);
    ASSERT_TRUE(finishCapture(systemFiles(), "from-file.kml", Replacements::Overlay));
    // Printed lines reach the capture file with a line feed before each and single blanks between
    // their parts. That first line feed is the leading break the copy drops.
    EXPECT_EQ(readBytes("temp.txt").substr(0, 21), "\nline 0 A&B\x1a  \nline 1");

    writeBytes("out.kml", "earlier");
    {
        FollowedCapture capture(channel, "out.kml", Replacements::Overlay);
        printAll();
        endCapture(channel);
        // Printed after endCapture, this line must not reach the output: the final comparison with
        // from-file.kml holds only the captured lines.
        channel.printLine("after the capture");
        // Until finish, the earlier output is untouched even though every line has been fed.
        EXPECT_EQ(readBytes("out.kml"), "earlier");
        ASSERT_TRUE(capture.copy().finish());
    }
    EXPECT_EQ(readBytes("out.kml"), readBytes("from-file.kml"));
    EXPECT_FALSE(std::filesystem::exists("temp.txt"));

    writeBytes("out.kml", "earlier");
    {
        // Left without finish(), this capture leaves out.kml as it was when it goes out of scope.
        FollowedCapture unfinished(channel, "out.kml", Replacements::Overlay);
        channel.printLine("never finished");
        endCapture(channel);
    }
    EXPECT_EQ(readBytes("out.kml"), "earlier");
    channel.printLine("no capture, no follower");
    // Exactly two entries show that neither temp.txt nor any work file of either copy remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                            std::filesystem::directory_iterator()),
              2);  // out.kml, from-file.kml
}

TEST(FinishingCopy, ReplacesInEveryBlockOfALongBody) {
    TempFolder folder;
    // 3 bytes a piece: replacements fall on every block seam.
    writeBytes("temp.txt", kHead + repeated("a&\x1a", 700) + "   ");
    ASSERT_TRUE(finishCapture(systemFiles(), "overlay.kml", Replacements::Overlay));
    ASSERT_TRUE(finishCapture(systemFiles(), "gps.txt", Replacements::Gps));
    EXPECT_EQ(readBytes("overlay.kml"), "123456789" + repeated("a", 700));
    EXPECT_EQ(readBytes("gps.txt"), "123456789" + repeated("a&\r\n", 700));
}

TEST(FinishingCopy, ReplacesTheOutputAndTouchesNothingElse) {
    TempFolder folder;
    writeBytes("out.txt", "an older and longer output");
    // The odd mode lets the check below show that the new output carries the old file's
    // permissions.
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
    // Only temp.txt and out.txt remain, so no temporary output is left beside them.
    EXPECT_EQ(files, 2);  // the capture file and the output, no leftovers
}

TEST(FinishingCopy, MissingCaptureFileGivesAnEmptyOutput) {
    TempFolder folder;
    writeBytes("out.txt", "old");
    // A missing capture still counts as success and empties the earlier output.
    EXPECT_TRUE(finishCapture(systemFiles(), "out.txt", Replacements::Standard));
    EXPECT_EQ(readBytes("out.txt"), "");
}

TEST(FinishingCopy, AnOutputThatCannotBeWrittenIsReportedAndLeavesNothing) {
    TempFolder folder;
    writeBytes("temp.txt", "\nabc");
    // An output folder that does not exist makes the call fail, and no folder is created on the
    // way.
    EXPECT_FALSE(finishCapture(systemFiles(), "missing-folder/out.txt", Replacements::Standard));
    EXPECT_FALSE(std::filesystem::exists("missing-folder"));
}

}  // namespace
}  // namespace norvel
