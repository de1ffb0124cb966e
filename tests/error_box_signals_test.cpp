// The error box and signals: the built program waits in a box on a pseudo
// terminal, run as a job-control shell runs it (a process group of its own
// in the terminal's foreground, with a parent in the same session), and is
// ended, stopped and continued by the keys and signals a person uses. The
// terminal must come back as it was, and the process must end by the signal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

using Clock = std::chrono::steady_clock;
using testing::kPatience;

const std::string kRecoverableBox = "E: end the run";

// What a test waited for in vain, for its failure message.
std::string notWithinPatience(const std::string& awaited) {
    return awaited + " within " + std::to_string(kPatience.count()) + " s";
}

// The sample folder without "geo.txt": the run reports the missing file in
// a box that waits for E, G or A.
void copySampleWithoutGeo(const std::filesystem::path& folder) {
    const std::filesystem::path sample = std::filesystem::path(NORVEL_SOURCE_DIR) / "examples/sample";
    for (const auto& entry : std::filesystem::directory_iterator(sample)) {
        if (entry.path().filename() == "geo.txt") continue;
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
    }
}

// The modes a signal or a stop must leave as they were.
void expectSameModes(const termios& before, const termios& after) {
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

// What the session's first process tells the test about the program: its
// pid first, then each stop and its end.
struct Event {
    enum Kind : int { Started, Stopped, Exited, Signaled } kind;
    int value;  // pid, stopping signal, exit status or ending signal
};

// The program on a fresh pseudo terminal. The test holds the master and a
// descriptor of the terminal itself, to look at its modes. A first process
// leads the terminal's session and, like a shell, starts the program in a
// process group of its own in the foreground and reports what becomes of
// it; so Ctrl-Z stops it (the kernel ignores it in an orphaned group).
// Everything left running is killed when the object goes.
class BoxedRun {
public:
    // ignoreHangup: the program starts with SIGHUP ignored, as under nohup.
    explicit BoxedRun(bool ignoreHangup = false) {
        if (!pty_.ok() || ::tcgetattr(pty_.terminal(), &before_) != 0) return;
        int events[2];
        if (::pipe2(events, O_CLOEXEC) != 0) return;
        leader_ = ::fork();
        if (leader_ == 0) leadSession(events[1], ignoreHangup);
        ::close(events[1]);
        events_ = events[0];
        const std::optional<Event> started = nextEvent();
        if (started && started->kind == Event::Started) program_ = started->value;
    }
    ~BoxedRun() {
        if (program_ > 0 && !ended_) ::kill(program_, SIGKILL);
        if (leader_ > 0) {
            ::kill(leader_, SIGKILL);
            ::waitpid(leader_, nullptr, 0);
        }
        if (events_ >= 0) ::close(events_);
    }
    BoxedRun(const BoxedRun&) = delete;
    BoxedRun& operator=(const BoxedRun&) = delete;

    bool started() const { return program_ > 0; }
    pid_t program() const { return program_; }
    const termios& before() const { return before_; }

    termios modes() const {
        termios now{};
        ::tcgetattr(pty_.terminal(), &now);
        return now;
    }
    bool singleKeyMode() const { return pty_.readsSingleKeys(); }

    // Waits until the program has drawn the text on its terminal.
    bool waitForText(const std::string& text) {
        const auto deadline = Clock::now() + kPatience;
        while (shown_.find(text) == std::string::npos) {
            if (!readable(pty_.master(), deadline)) return false;
            char buffer[512];
            const ssize_t got = ::read(pty_.master(), buffer, sizeof buffer);
            if (got <= 0) return false;
            shown_.append(buffer, static_cast<std::size_t>(got));
        }
        shown_.clear();
        return true;
    }

    // Waits until the terminal reads single keys again.
    bool waitForSingleKeyMode() const { return pty_.waitForSingleKeys(); }

    bool type(char key) const { return ::write(pty_.master(), &key, 1) == 1; }

    // The next thing that became of the program; none after the patience.
    std::optional<Event> nextEvent() {
        Event event{};
        if (events_ < 0 || !readable(events_, Clock::now() + kPatience) ||
            ::read(events_, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) {
            return std::nullopt;
        }
        if (event.kind == Event::Exited || event.kind == Event::Signaled) ended_ = true;
        return event;
    }

private:
    // Polls one descriptor, draining the master meanwhile so that the
    // program never waits on a full terminal.
    bool readable(int fd, Clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd watched{fd, POLLIN, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    // In the forked first process: only calls that are safe after fork.
    [[noreturn]] void leadSession(int events, bool ignoreHangup) {
        if (::setsid() < 0 || ::ioctl(pty_.terminal(), TIOCSCTTY, 0) != 0) ::_exit(120);
        // The session leader takes the terminal's hangup when it ends; it
        // ends only after the program.
        ::signal(SIGHUP, SIG_IGN);
        const pid_t program = ::fork();
        if (program < 0) ::_exit(121);
        if (program == 0) runProgram(ignoreHangup);
        ::setpgid(program, program);
        const Event started{Event::Started, program};
        if (::write(events, &started, sizeof started) != sizeof started) ::_exit(122);
        for (;;) {
            int status = 0;
            if (::waitpid(program, &status, WUNTRACED) < 0) {
                if (errno == EINTR) continue;
                ::_exit(123);
            }
            Event event{Event::Exited, 0};
            if (WIFSTOPPED(status)) event = {Event::Stopped, WSTOPSIG(status)};
            else if (WIFSIGNALED(status)) event = {Event::Signaled, WTERMSIG(status)};
            else event = {Event::Exited, WEXITSTATUS(status)};
            if (::write(events, &event, sizeof event) != sizeof event) ::_exit(124);
            if (event.kind != Event::Stopped) ::_exit(0);
        }
    }

    // In the forked program: its own group in the terminal's foreground
    // (taken before the program starts, so that it never writes to the
    // terminal from the background), the terminal as its standard streams.
    [[noreturn]] void runProgram(bool ignoreHangup) {
        ::signal(SIGTTOU, SIG_IGN);
        ::setpgid(0, 0);
        if (::tcsetpgrp(pty_.terminal(), ::getpid()) != 0) ::_exit(125);
        ::signal(SIGTTOU, SIG_DFL);
        ::signal(SIGHUP, ignoreHangup ? SIG_IGN : SIG_DFL);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);  // Ctrl-\ leaves no core file
        for (int fd = 0; fd <= 2; ++fd) ::dup2(pty_.terminal(), fd);
        ::close(pty_.terminal());
        ::close(pty_.master());
        ::execl(NORVEL_BINARY, NORVEL_BINARY, static_cast<char*>(nullptr));
        ::_exit(126);
    }

    testing::PseudoTerminal pty_;
    int events_ = -1;
    pid_t leader_ = -1;
    pid_t program_ = -1;
    bool ended_ = false;
    termios before_{};
    std::string shown_;
};

// How a person or the system ends the run while the box waits.
struct Ending {
    const char* name;
    char key;    // typed on the terminal; 0: sent with kill()
    int signal;  // the signal that must end the process
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class BoxEndedBySignal : public ::testing::TestWithParam<Ending> {};

TEST_P(BoxEndedBySignal, TerminalComesBackAndTheSignalEndsTheProcess) {
    const Ending& ending = GetParam();
    testing::TempFolder folder;
    copySampleWithoutGeo(folder.path());
    BoxedRun run;
    ASSERT_TRUE(run.started()) << notWithinPatience("the program did not start on its terminal");
    ASSERT_TRUE(run.waitForText(kRecoverableBox)) << notWithinPatience("the box did not show its choices");
    ASSERT_TRUE(run.singleKeyMode());

    if (ending.key != 0) {
        ASSERT_TRUE(run.type(ending.key));
    } else {
        ASSERT_EQ(::kill(run.program(), ending.signal), 0);
    }
    const std::optional<Event> end = run.nextEvent();
    ASSERT_TRUE(end.has_value()) << notWithinPatience("the program did not end");
    EXPECT_EQ(end->kind, Event::Signaled);
    EXPECT_EQ(end->value, ending.signal) << ::strsignal(end->value);
    expectSameModes(run.before(), run.modes());
}

INSTANTIATE_TEST_SUITE_P(Endings, BoxEndedBySignal,
                         ::testing::Values(Ending{"CtrlC", '\x03', SIGINT},
                                           Ending{"CtrlBackslash", '\x1c', SIGQUIT},
                                           Ending{"Terminate", 0, SIGTERM},
                                           Ending{"Quit", 0, SIGQUIT},
                                           Ending{"Hangup", 0, SIGHUP},
                                           Ending{"Interrupt", 0, SIGINT}),
                         [](const ::testing::TestParamInfo<Ending>& tried) { return std::string(tried.param.name); });

// Ctrl-Z gives the shell its terminal back; after fg the box reads single
// keys again, and a key answers it as before.
TEST(BoxSignals, CtrlZStopsWithTheTerminalBackAndContinuesInTheBox) {
    testing::TempFolder folder;
    copySampleWithoutGeo(folder.path());
    BoxedRun run;
    ASSERT_TRUE(run.started()) << notWithinPatience("the program did not start on its terminal");
    ASSERT_TRUE(run.waitForText(kRecoverableBox)) << notWithinPatience("the box did not show its choices");

    for (int round = 0; round < 2; ++round) {  // stopped twice: the handler stays
        SCOPED_TRACE("stop " + std::to_string(round + 1));
        ASSERT_TRUE(run.type('\x1a'));
        const std::optional<Event> stop = run.nextEvent();
        ASSERT_TRUE(stop.has_value()) << notWithinPatience("the program did not stop");
        ASSERT_EQ(stop->kind, Event::Stopped);
        EXPECT_EQ(stop->value, SIGTSTP);
        expectSameModes(run.before(), run.modes());

        ASSERT_EQ(::kill(run.program(), SIGCONT), 0);
        ASSERT_TRUE(run.waitForSingleKeyMode()) << notWithinPatience("the box did not read single keys again");
    }
    // A key that is no answer keeps the box waiting; 'e' ends the run.
    ASSERT_TRUE(run.type('x'));
    ASSERT_TRUE(run.type('e'));
    const std::optional<Event> end = run.nextEvent();
    ASSERT_TRUE(end.has_value()) << notWithinPatience("the program did not end");
    EXPECT_EQ(end->kind, Event::Exited);
    EXPECT_EQ(end->value, 2);
    expectSameModes(run.before(), run.modes());
}

// A hangup that was ignored when the program started (nohup) stays ignored
// while the box waits; the box still answers its keys.
TEST(BoxSignals, IgnoredHangupStaysIgnored) {
    testing::TempFolder folder;
    copySampleWithoutGeo(folder.path());
    BoxedRun run(/*ignoreHangup=*/true);
    ASSERT_TRUE(run.started()) << notWithinPatience("the program did not start on its terminal");
    ASSERT_TRUE(run.waitForText(kRecoverableBox)) << notWithinPatience("the box did not show its choices");

    ASSERT_EQ(::kill(run.program(), SIGHUP), 0);
    ASSERT_TRUE(run.type('e'));
    const std::optional<Event> end = run.nextEvent();
    ASSERT_TRUE(end.has_value()) << notWithinPatience("the program did not end");
    EXPECT_EQ(end->kind, Event::Exited) << "ended by " << ::strsignal(end->value);
    EXPECT_EQ(end->value, 2);
    expectSameModes(run.before(), run.modes());
}

// Outside the box the process's dispositions are its own: whatever they
// were before a box (default, ignored, a handler), they are after it.
void noteSignal(int) {}

TEST(BoxSignals, DispositionsAreAsBeforeOnceTheBoxIsAnswered) {
    const testing::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    const int terminal = pty.terminal();

    const int kSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP};
    struct sigaction original[std::size(kSignals)] {};
    const sighandler_t kBefore[] = {SIG_DFL, noteSignal, SIG_DFL, SIG_IGN, SIG_DFL};
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = kBefore[i];
        sigemptyset(&action.sa_mask);
        ASSERT_EQ(::sigaction(kSignals[i], &action, &original[i]), 0);
    }

    // The person answers once the box reads single keys; a box that never
    // does still gets its answer, as a line.
    bool boxReadSingleKeys = false;
    std::thread person([&] {
        boxReadSingleKeys = pty.waitForSingleKeys();
        const std::string answer = boxReadSingleKeys ? "g" : "g\n";
        [[maybe_unused]] const auto written = ::write(pty.master(), answer.data(), answer.size());
    });
    testing::CapturedConsole screen;
    testing::CapturedStream errors;
    ConsoleErrorReporter reporter(screen.console(), errors.file(), true, terminal);
    EXPECT_NO_THROW(reporter.report(RunError{ErrorCode::NoSuchField, "no field", Severity::Recoverable,
                                             "field"}));
    person.join();
    EXPECT_TRUE(boxReadSingleKeys) << notWithinPatience("the box did not read single keys");

    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(kSignals[i], &original[i], &now), 0);
        EXPECT_EQ(now.sa_handler, kBefore[i]) << ::strsignal(kSignals[i]);
    }
}

}  // namespace
}  // namespace norvel
