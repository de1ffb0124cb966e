// The console and the text channel: printed lines on the console and in the
// capture file, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/channel.h"
#include "platform/console.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// A console drawn into a temporary file, read back whole.
struct ConsoleFile {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{std::tmpfile(), &std::fclose};

    std::string contents() {
        std::fflush(file.get());
        std::rewind(file.get());
        std::string out;
        for (int c; (c = std::fgetc(file.get())) != EOF;) out += static_cast<char>(c);
        return out;
    }
};

TEST(Console, PlainStreamClearsNothing) {
    ConsoleFile screen;
    Console console(screen.file.get(), false);
    console.write("row");
    console.clearScreen();
    console.clearRegion(10, 1);
    console.lineBreak();
    console.write("next");
    console.finish();
    console.finish();  // already at a line start: nothing more
    EXPECT_EQ(screen.contents(), "row\nnext\n");
}

TEST(Console, TerminalGetsControlSequences) {
    ConsoleFile screen;
    Console console(screen.file.get(), true);
    console.write("help");
    console.clearScreen();
    console.clearRegion(10, 1);
    console.write("x");
    console.finish();
    EXPECT_EQ(screen.contents(), "help\x1b[2J\x1b[H\x1b[11;2H\x1b[Kx\n");
}

TEST(Channel, CapturedLinesAreOnDiskAtOnce) {
    TempFolder folder;
    ConsoleFile screen;
    Console console(screen.file.get(), false);
    Channel channel(console);

    channel.openCaptureFile("temp.txt");
    channel.setCapture(true);
    channel.printLine({"W", "52.37023", "Amsterdam"});
    EXPECT_EQ(readBytes("temp.txt"), "\nW 52.37023 Amsterdam");  // read while open
    channel.printLine();
    EXPECT_EQ(readBytes("temp.txt"), "\nW 52.37023 Amsterdam\n");
    channel.printLine({"", "a", ""});
    channel.printLine("one value");
    const std::string printed = "\nW 52.37023 Amsterdam\n\n a \none value";
    EXPECT_EQ(readBytes("temp.txt"), printed);

    channel.openCaptureFile("");  // closing writes nothing
    EXPECT_FALSE(channel.captureOn());
    channel.printLine("console only");
    EXPECT_EQ(readBytes("temp.txt"), printed);
    EXPECT_EQ(screen.contents(), printed + "\nconsole only");
}

TEST(Channel, CaptureAndConsoleSwitches) {
    TempFolder folder;
    ConsoleFile screen;
    Console console(screen.file.get(), false);
    Channel channel(console);

    writeBytes("temp.txt", "left from before");
    channel.openCaptureFile("temp.txt");  // truncated, capture still off
    channel.printLine("not captured");
    EXPECT_EQ(readBytes("temp.txt"), "");

    channel.setCapture(true);
    channel.setConsoleOutput(false);
    channel.printLine("file only");
    channel.clearScreen();
    channel.setCapture(false);  // the file stays open
    channel.setConsoleOutput(true);
    channel.printLine("screen only");
    channel.setCapture(true);
    channel.printLine("both");
    EXPECT_EQ(readBytes("temp.txt"), "\nfile only\nboth");
    EXPECT_EQ(screen.contents(), "\nnot captured\nscreen only\nboth");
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
        ConsoleFile screen;
        Console console(screen.file.get(), false);
        Channel channel(console);
        channel.openCaptureFile(c.given);
        channel.setCapture(true);
        channel.printLine("7");
        EXPECT_EQ(readBytes(c.created), "\n7") << c.given;
    }
}

TEST(Channel, CaptureWithoutAFileWritesNowhere) {
    TempFolder folder;
    ConsoleFile screen;
    Console console(screen.file.get(), false);
    Channel channel(console);
    channel.setCapture(true);
    channel.printLine("a");
    channel.openCaptureFile("missing-folder/out.txt");  // cannot be created
    channel.printLine("b");
    EXPECT_FALSE(std::filesystem::exists("missing-folder"));
    EXPECT_EQ(screen.contents(), "\na\nb");
}

}  // namespace
}  // namespace norvel
