// The console and the text channel: printed lines on the console and in the
// capture file, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "platform/channel.h"
#include "platform/console.h"
#include "support/console_capture.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::CapturedConsole;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

TEST(Console, PlainStreamClearsNothing) {
    CapturedConsole screen;
    Console& console = screen.console();
    console.write("row");
    console.clearScreen();
    console.clearRegion(10, 1);
    console.lineBreak();
    console.write("next");
    console.finish();
    console.finish();  // already at a line start: nothing more
    EXPECT_EQ(screen.text(), "row\nnext\n");
}

TEST(Console, TerminalGetsControlSequences) {
    CapturedConsole screen{/*terminal=*/true};
    Console& console = screen.console();
    console.write("help");
    console.clearScreen();
    console.clearRegion(10, 1);
    console.write("x");
    console.finish();
    EXPECT_EQ(screen.text(), "help\x1b[2J\x1b[H\x1b[11;2H\x1b[Kx\n");
}

// The capture file holds every line printed when asked, while it is open
// (a reader of an open capture file reads its temporary version, which the
// channel names), and once it is closed, when it takes its place; until
// then an earlier file of its name stays.
TEST(Channel, CapturedLinesAreOnDiskWhenAskedForAndWhenClosed) {
    TempFolder folder;
    CapturedConsole screen;
    Console& console = screen.console();
    Channel channel(console, systemFiles());

    writeBytes("temp.txt", "earlier");
    channel.openCaptureFile("temp.txt");
    channel.setCapture(true);
    channel.printLine({"W", "52.37023", "Amsterdam"});
    const std::string open = channel.captureFileOnDisk("temp");
    EXPECT_TRUE(isTemporaryVersionOf(open, "temp.txt")) << open;
    EXPECT_EQ(readBytes(open), "\nW 52.37023 Amsterdam");  // read while open
    channel.printLine();
    EXPECT_FALSE(channel.captureFailed("temp"));  // a check writes what is owed
    EXPECT_EQ(readBytes(open), "\nW 52.37023 Amsterdam\n");
    channel.printLine({"", "a", ""});
    channel.printLine("one value");
    const std::string printed = "\nW 52.37023 Amsterdam\n\n a \none value";
    channel.flushCapture();
    EXPECT_EQ(readBytes(open), printed);
    EXPECT_EQ(readBytes("temp.txt"), "earlier");
    EXPECT_EQ(channel.captureFileOnDisk("other.txt"), "other.txt");


    channel.openCaptureFile("");  // closing writes nothing more
    EXPECT_FALSE(channel.captureOn());
    channel.printLine("console only");
    EXPECT_EQ(readBytes("temp.txt"), printed);
    EXPECT_FALSE(std::filesystem::exists(open));
    EXPECT_EQ(channel.captureFileOnDisk("temp"), "temp.txt");
    EXPECT_EQ(screen.text(), printed + "\nconsole only");

    // Far more lines than the channel gathers for one write: all in the
    // file, in print order, once it is closed.
    channel.openCaptureFile("temp.txt");
    channel.setCapture(true);
    std::string many;
    for (int i = 0; i < 20000; ++i) {
        channel.printLine({"line", std::to_string(i)});
        many += "\nline " + std::to_string(i);
    }
    channel.openCaptureFile("");
    EXPECT_EQ(readBytes("temp.txt"), many);
}

TEST(Channel, CaptureAndConsoleSwitches) {
    TempFolder folder;
    CapturedConsole screen;
    Console& console = screen.console();
    Channel channel(console, systemFiles());

    writeBytes("temp.txt", "left from before");
    channel.openCaptureFile("temp.txt");  // begun empty, capture still off
    channel.printLine("not captured");
    EXPECT_EQ(readBytes(channel.captureFileOnDisk("temp.txt")), "");

    channel.setCapture(true);
    channel.setConsoleOutput(false);
    channel.printLine("file only");
    channel.clearScreen();
    channel.setCapture(false);  // the file stays open
    channel.setConsoleOutput(true);
    channel.printLine("screen only");
    channel.setCapture(true);
    channel.printLine("both");
    channel.flushCapture();
    EXPECT_EQ(readBytes(channel.captureFileOnDisk("temp.txt")), "\nfile only\nboth");
    EXPECT_EQ(screen.text(), "\nnot captured\nscreen only\nboth");
}

TEST(Channel, CaptureFileNames) {
    struct Case {
        const char* given;
        const char* created;
    };
    const Case cases[] = {
        {"nonconn", "nonconn.txt"},
        {"a.b", "a.b"},
        {"chisq.txt", "chisq.txt"},
        {"sub.d/list", "sub.d/list.txt"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        std::filesystem::create_directory("sub.d");
        CapturedConsole screen;
        Console& console = screen.console();
        Channel channel(console, systemFiles());
        channel.openCaptureFile(c.given);
        channel.setCapture(true);
        channel.printLine("7");
        channel.openCaptureFile("");
        EXPECT_EQ(readBytes(c.created), "\n7") << c.given;
    }
}

TEST(Channel, CaptureWithoutAFileWritesNowhere) {
    TempFolder folder;
    CapturedConsole screen;
    Console& console = screen.console();
    Channel channel(console, systemFiles());
    channel.setCapture(true);
    channel.printLine("a");
    channel.openCaptureFile("missing-folder/out.txt");  // cannot be created
    channel.printLine("b");
    EXPECT_FALSE(std::filesystem::exists("missing-folder"));
    EXPECT_EQ(screen.text(), "\na\nb");
}

}  // namespace
}  // namespace norvel
