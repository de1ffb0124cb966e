// The error reporter: lines on the error stream without a person, the
// blocking box with its answers with one, and floods of one error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/console.h"
#include "platform/error_report.h"
#include "support/console_capture.h"
#include "support/patience.h"
#include "support/pseudo_terminal.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Drives ConsoleErrorReporter with its console and error stream captured. Without a person, each
// report becomes a line on the error stream, and a fatal one throws RunEnded. With a person, the
// reporter draws a box on the console and reads its answer from a key descriptor, here a pipe
// filled in advance or a pseudo terminal. finish() then writes what floods left unprinted. The
// tests compare the exact text, reportedCount() and the terminal's modes before and after.
const RunError kNoField{ErrorCode::NoSuchField, "no field \"zscore\" in ucities.dbf",
                        Severity::Recoverable, "zscore of ucities.dbf"};
// In lines on the error stream the tests expect NoSuchField as error 3 and CannotOpenTable as
// error 1.
const RunError kCannotOpen{ErrorCode::CannotOpenTable, "cannot open words.dbf", Severity::Fatal,
                           "words.dbf"};

// Answers typed in advance into a pipe that then ends.
class TypedKeys {
public:
    // All keys are written before the write end is closed, so the reader gets them and then end of
    // input; an empty string gives end of input at once.
    explicit TypedKeys(const std::string& keys) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        readEnd_ = fds[0];
        if (::write(fds[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
            throw std::runtime_error("pipe write");
        }
        ::close(fds[1]);
    }
    ~TypedKeys() { ::close(readEnd_); }
    int fd() const { return readEnd_; }

private:
    int readEnd_ = -1;
};

// The console and the error stream, both captured.
struct Streams {
    testing::CapturedConsole screen;
    testing::CapturedStream errors;
};

// false means no person: kNoField only adds a line and returns, while kCannotOpen adds its line,
// then "the run ends.", and throws with the error. Both count as reported, and nothing reaches the
// screen.
TEST(ErrorReport, WithoutAPersonRecoverableGoesOnAndFatalEnds) {
    Streams s;
    ConsoleErrorReporter reporter(s.screen.console(), s.errors.file(), false);
    EXPECT_NO_THROW(reporter.report(kNoField));
    try {
        reporter.report(kCannotOpen);
        FAIL() << "a fatal error must end the run";
    } catch (const RunEnded& ended) {
        EXPECT_EQ(ended.error.code, ErrorCode::CannotOpenTable);
        EXPECT_EQ(ended.error.text, kCannotOpen.text);
    }
    EXPECT_EQ(s.errors.text(),
              "norvel: error 3: no field \"zscore\" in ucities.dbf\n"
              "norvel: error 1: cannot open words.dbf\n"
              "norvel: the run ends.\n");
    EXPECT_EQ(s.screen.text(), "");
    EXPECT_EQ(reporter.reportedCount(), 2);
}

// Both streams append to one file through duplicated descriptors, so the console's pending text
// must reach the file before the error line. When the console is a terminal and its text stopped
// mid-line, a newline is added first.
TEST(ErrorReport, ConsoleComesFirstOnASharedStream) {
    // On a terminal the report also starts a line of its own.
    for (const bool terminal : {false, true}) {
        testing::TempFolder folder;
        const int fd = ::open("shared.txt", O_WRONLY | O_CREAT | O_APPEND, 0644);
        FilePtr screen{::fdopen(fd, "a"), &std::fclose};
        FilePtr errors{::fdopen(::dup(fd), "a"), &std::fclose};
        Console console(screen.get(), terminal);
        ConsoleErrorReporter reporter(console, errors.get(), false);
        console.write("\nprinted before");
        reporter.report(kNoField);
        EXPECT_EQ(testing::readBytes("shared.txt"),
                  std::string("\nprinted before") + (terminal ? "\n" : "") +
                      "norvel: error 3: no field \"zscore\" in ucities.dbf\n")
            << terminal;
    }
}

TEST(ErrorReport, ControlBytesOfTheTextAreNotPassedOn) {
    Streams s;
    ConsoleErrorReporter reporter(s.screen.console(), s.errors.file(), false);
    reporter.report({ErrorCode::NoSuchField, "name \x1b[2J\n\x7f", Severity::Recoverable, "x"});
    EXPECT_EQ(s.errors.text(), "norvel: error 3: name ?[2J??\n");
}

// With kPrintedRepeats at 3, the loop would make 10 reports: 4 lines are printed and 7 are left
// for the summary. The report with another subject but the same code and text is counted, yet it
// prints no line and is not among the 7.
TEST(ErrorReport, FloodsAreCountedAndSummarised) {
    Streams s;
    ConsoleErrorReporter reporter(s.screen.console(), s.errors.file(), false);
    const int repeats = ConsoleErrorReporter::kPrintedRepeats + 7;
    for (int i = 0; i < repeats; ++i) reporter.report(kNoField);
    RunError otherSubject = kNoField;
    otherSubject.subject = "zperc of ucities.dbf";
    reporter.report(otherSubject);
    EXPECT_EQ(reporter.reportedCount(), repeats + 1);

    // The summary line appears only once finish() is called.
    reporter.finish();
    const std::string line = "norvel: error 3: no field \"zscore\" in ucities.dbf\n";
    std::string expected;
    for (int i = 0; i < ConsoleErrorReporter::kPrintedRepeats + 1; ++i) expected += line;
    expected += "norvel: error 3 (zscore of ucities.dbf) repeated 7 more times\n";
    EXPECT_EQ(s.errors.text(), expected);
}

// Each case answers one box from a pipe; an empty key string is input that ended before any
// answer.
TEST(ErrorReport, BoxAnswers) {
    struct Case {
        const char* what;
        RunError error;
        std::string keys;
        bool ends;
        bool reportedOnErrorStream;  // nobody answered
    };
    // Other bytes, newlines included, are skipped until G, g or E. At end of input a recoverable
    // error goes on and a fatal one ends, and only then is the error also written to the error
    // stream.
    const Case cases[] = {
        {"go on", kNoField, "G", false, false},
        {"go on, small letter", kNoField, "g", false, false},
        {"end", kNoField, "E", true, false},
        {"other keys are no answer", kNoField, "x\nzG", false, false},
        {"input ended: go on as without a person", kNoField, "", false, true},
        {"fatal: any key ends", kCannotOpen, "G", true, false},
        {"fatal with input ended", kCannotOpen, "", true, true},
    };
    // A fresh reporter per case keeps earlier answers, such as a go on for all, from reaching the
    // next case.
    for (const Case& c : cases) {
        Streams s;
        TypedKeys keys(c.keys);
        ConsoleErrorReporter reporter(s.screen.console(), s.errors.file(), true, keys.fd());
        bool ended = false;
        try {
            reporter.report(c.error);
        } catch (const RunEnded&) {
            ended = true;
        }
        EXPECT_EQ(ended, c.ends) << c.what;
        const std::string screen = s.screen.text();
        EXPECT_NE(screen.find("| Error " + std::to_string(static_cast<int>(c.error.code))),
                  std::string::npos)
            << c.what;
        EXPECT_NE(screen.find(c.error.text), std::string::npos) << c.what;
        EXPECT_EQ(s.errors.text().empty(), !c.reportedOnErrorStream) << c.what;
    }
}

// "A" answers the first box, so the next two reports of that subject show no box and read no key,
// and the "G" stays in the pipe for the box of the other subject. finish() reports the two silent
// repeats; answered boxes leave no lines.
TEST(ErrorReport, GoOnForAllStopsAskingForThatError) {
    Streams s;
    TypedKeys keys("AG");
    ConsoleErrorReporter reporter(s.screen.console(), s.errors.file(), true, keys.fd());
    reporter.report(kNoField);
    reporter.report(kNoField);  // no box, no key read
    reporter.report(kNoField);
    RunError other = kNoField;
    other.subject = "zperc of ucities.dbf";
    reporter.report(other);  // asked again: takes the "G"
    EXPECT_EQ(reporter.reportedCount(), 4);
    reporter.finish();
    EXPECT_EQ(s.errors.text(),
              "norvel: error 3 (zscore of ucities.dbf) repeated 2 more times\n");
}

TEST(ErrorReport, BoxIsFramedAndWrapsLongText) {
    Streams s;
    TypedKeys keys("G");
    ConsoleErrorReporter reporter(s.screen.console(), s.errors.file(), true, keys.fd());
    // Leaves the console mid-line, so the box must begin with a newline.
    s.screen.console().write("\nhalf a line");
    std::string longText;
    for (int i = 0; i < 30; ++i) longText += "word" + std::to_string(i) + " ";
    // A 90-byte word is longer than one line of the box and must still be wrapped inside the
    // frame.
    longText += std::string(90, 'L');
    reporter.report({ErrorCode::TextTooLong, longText, Severity::Recoverable, "t"});

    const std::string screen = s.screen.text();
    ASSERT_EQ(screen.rfind("\nhalf a line\n+", 0), 0u) << "the box starts on a line of its own";
    std::size_t lines = 0;
    std::size_t width = 0;
    // Starts at the first '+', takes each line up to its newline and stops when pos passes the end
    // after the final newline. Every line must match the first line's width and begin with a frame
    // character.
    for (std::size_t pos = screen.find('+'); pos < screen.size();) {
        const std::size_t end = screen.find('\n', pos);
        const std::string line = screen.substr(pos, end - pos);
        if (width == 0) width = line.size();
        EXPECT_EQ(line.size(), width) << line;
        EXPECT_TRUE(line.front() == '+' || line.front() == '|') << line;
        ++lines;
        pos = end + 1;
    }
    EXPECT_GT(lines, 6u);  // the text took several lines
    EXPECT_NE(screen.find("word29"), std::string::npos);
    EXPECT_EQ(screen.back(), '\n');
}

// A fresh pseudo terminal starts in canonical mode, so the box must switch it to single keys and
// switch it back, here even though report() throws RunEnded.
TEST(ErrorReport, TerminalModeIsRestoredAlsoWhenTheRunEnds) {
    const testing::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    const int terminal = pty.terminal();
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal, &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);

    // The person presses "E" once the box waits for a single key; a box
    // that never does still gets its answer, as a line.
    bool boxReadSingleKeys = false;
    std::thread person([&] {
        boxReadSingleKeys = pty.waitForSingleKeys();
        // "E\n" ends a canonical read, so a box that never switched modes still gets its answer
        // and the test cannot hang.
        const std::string answer = boxReadSingleKeys ? "E" : "E\n";
        [[maybe_unused]] const auto written = ::write(pty.master(), answer.data(), answer.size());
    });
    Streams s;
    ConsoleErrorReporter reporter(s.screen.console(), s.errors.file(), true, terminal);
    EXPECT_THROW(reporter.report(kNoField), RunEnded);
    person.join();
    EXPECT_TRUE(boxReadSingleKeys) << "the box did not read single keys within "
                                   << testing::kPatience.count() << " s";

    termios after{};
    ASSERT_EQ(::tcgetattr(terminal, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(s.errors.text(), "");  // answered in the box
}

}  // namespace
}  // namespace norvel
