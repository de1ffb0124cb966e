// The error reporter: a blocking box on the console when a person answers
// at a terminal, a line on standard error otherwise; repeats of one error
// beyond a limit are counted and summed up at the end.
#include "platform/error_report.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <optional>
#include <string_view>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace norvel {

namespace {

constexpr std::size_t kBoxInside = 60;  // text columns inside the frame

int codeNumber(const RunError& error) { return static_cast<int>(error.code); }

// Control bytes of a text (it may quote file contents) are shown as "?" so
// that they cannot move the cursor or change the terminal.
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) c = '?';
    }
    return out;
}

// Breaks the text into lines of at most `width` at blanks; a word longer
// than a line is cut.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        std::string_view word = text.substr(pos, end - pos);
        pos = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        while (word.size() > width) {
            if (!line.empty()) lines.push_back(line);
            line.clear();
            lines.emplace_back(word.substr(0, width));
            word.remove_prefix(width);
        }
        if (word.empty()) continue;
        if (!line.empty()) line += ' ';
        line.append(word);
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

std::string framed(const std::string& text) {
    return "| " + text + std::string(kBoxInside - text.size(), ' ') + " |\n";
}

std::string border() { return "+" + std::string(kBoxInside + 2, '-') + "+\n"; }

// The terminal a box waits on and its modes, for the signal handlers below.
// A handler is given no context, so this one piece of state lives here and
// not in the run's context; it is set before the handlers are installed and
// read only while a box waits (the program has one thread).
struct BoxTerminal {
    int fd = -1;
    termios before{};     // the modes to give back
    termios singleKey{};  // the modes the box reads keys in
};
BoxTerminal boxTerminal;

// The signals that end the process while a box waits (Ctrl-C, Ctrl-\, a
// kill, a hangup), and the one that stops it (Ctrl-Z).
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP};

// Sets the default disposition of sig and lets a raised sig through: the
// process then ends or stops by it as it would without the box.
void actByDefault(int sig) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(sig, &byDefault, nullptr);
    ::raise(sig);  // pending: the handler blocks it
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

// Async-signal-safe only. The terminal is given back before the process
// ends by the signal, so that the shell finds it as it left it.
extern "C" void endWithTerminalBack(int sig) {
    ::tcsetattr(boxTerminal.fd, TCSANOW, &boxTerminal.before);
    actByDefault(sig);
}

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : kHandledSignals) sigaddset(&set, sig);
    return set;
}

void installHandler(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // One handler at a time: another of these signals waits until it ends.
    action.sa_mask = handledSignals();
    ::sigaction(sig, &action, nullptr);
}

// Ctrl-Z: the terminal is given back and the process stops; once continued
// it reads single keys again (typed-ahead keys dropped) and the box waits
// on. The interrupted read() sees EINTR and reads again.
extern "C" void stopWithTerminalBack(int sig) {
    const int savedErrno = errno;
    ::tcsetattr(boxTerminal.fd, TCSANOW, &boxTerminal.before);
    actByDefault(sig);  // stops here until SIGCONT
    installHandler(sig, stopWithTerminalBack);
    ::tcsetattr(boxTerminal.fd, TCSAFLUSH, &boxTerminal.singleKey);
    errno = savedErrno;
}

// Switches a terminal to reading single keys without echo for as long as it
// lives, and back however the scope is left, also when a signal ends or
// stops the process meanwhile. Keys typed before the box was drawn are
// dropped so that they cannot answer it. Other inputs are left as they are.
// Only signals with their default disposition are taken over, and only for
// this scope: one that is ignored (SIGHUP under nohup) stays ignored.
class SingleKeyInput {
public:
    explicit SingleKeyInput(int fd) : fd_(fd) {
        termios before{};
        if (::isatty(fd_) != 1 || ::tcgetattr(fd_, &before) != 0) return;
        boxTerminal.fd = fd_;
        boxTerminal.before = before;
        boxTerminal.singleKey = before;
        boxTerminal.singleKey.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        boxTerminal.singleKey.c_cc[VMIN] = 1;
        boxTerminal.singleKey.c_cc[VTIME] = 0;
        // The handlers come first: a signal between the two steps then
        // finds the terminal as it was, which the handler sets again.
        for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
            const int sig = kHandledSignals[i];
            ::sigaction(sig, nullptr, &previous_[i]);
            if ((previous_[i].sa_flags & SA_SIGINFO) != 0 || previous_[i].sa_handler != SIG_DFL) {
                continue;
            }
            installHandler(sig, sig == SIGTSTP ? stopWithTerminalBack : endWithTerminalBack);
            taken_[i] = true;
        }
        active_ = ::tcsetattr(fd_, TCSAFLUSH, &boxTerminal.singleKey) == 0;
    }
    ~SingleKeyInput() {
        // The box's signals wait while the modes and the dispositions go
        // back, so that none finds one back and the other not (a Ctrl-Z
        // in between would bring single keys back after fg).
        const sigset_t held = handledSignals();
        sigset_t mask;
        ::sigprocmask(SIG_BLOCK, &held, &mask);
        if (active_) ::tcsetattr(fd_, TCSANOW, &boxTerminal.before);
        for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
            if (taken_[i]) ::sigaction(kHandledSignals[i], &previous_[i], nullptr);
        }
        ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    }
    SingleKeyInput(const SingleKeyInput&) = delete;
    SingleKeyInput& operator=(const SingleKeyInput&) = delete;

    // The next key; none when the input has ended or cannot be read.
    std::optional<char> key() {
        char c = 0;
        for (;;) {
            const ssize_t got = ::read(fd_, &c, 1);
            if (got == 1) return c;
            if (got < 0 && errno == EINTR) continue;
            return std::nullopt;
        }
    }

private:
    int fd_;
    bool active_ = false;
    struct sigaction previous_[std::size(kHandledSignals)] {};
    bool taken_[std::size(kHandledSignals)] {};
};

}  // namespace

ConsoleErrorReporter::ConsoleErrorReporter(Console& console, std::FILE* errorStream,
                                           bool interactive, int inputFd)
    : console_(console), errorStream_(errorStream), interactive_(interactive), inputFd_(inputFd) {}

void ConsoleErrorReporter::report(const RunError& error) {
    ++count_;
    Repeats& repeats = repeatsOf(error);
    ++repeats.seen;
    const bool fatal = error.severity == Severity::Fatal;
    if (!fatal && (repeats.goOnForAll || repeats.seen > kPrintedRepeats)) {
        ++repeats.unshown;
        return;
    }
    // The same failure met again while the run ends (the tables written at
    // the end fail as they did before) was shown once already.
    if (fatal && !shownFatal_.insert(error.text).second && ended_) throw RunEnded{error};
    if (interactive_) {
        switch (askInBox(error)) {
            case Answer::EndRun:
                ended_ = true;
                throw RunEnded{error};
            case Answer::GoOn:
                return;
            case Answer::GoOnForAll:
                repeats.goOnForAll = true;
                return;
            case Answer::NoAnswer:
                // Nobody can answer any more: from now on, and for this
                // error, decide as without a person.
                interactive_ = false;
                break;
        }
    }
    printReport(error);
    if (fatal) {
        if (!ended_) std::fputs("norvel: the run ends.\n", errorStream_);
        ended_ = true;
        std::fflush(errorStream_);
        throw RunEnded{error};
    }
}

int ConsoleErrorReporter::reportedCount() const { return count_; }

void ConsoleErrorReporter::finish() {
    makeWayOnTheConsole();
    for (auto& [key, repeats] : repeats_) {
        if (repeats.unshown == 0) continue;
        std::fprintf(errorStream_, "norvel: error %d (%s) repeated %d more times\n", key.first,
                     printable(repeats.subject).c_str(), repeats.unshown);
        repeats.unshown = 0;
    }
    std::fflush(errorStream_);
}

ConsoleErrorReporter::Repeats& ConsoleErrorReporter::repeatsOf(const RunError& error) {
    Repeats& repeats = repeats_[{codeNumber(error), error.subject}];
    repeats.subject = error.subject;
    return repeats;
}

ConsoleErrorReporter::Answer ConsoleErrorReporter::askInBox(const RunError& error) {
    SingleKeyInput input(inputFd_);
    drawBox(error);
    for (;;) {
        const std::optional<char> key = input.key();
        if (!key) return Answer::NoAnswer;
        if (error.severity == Severity::Fatal) return Answer::EndRun;
        switch (*key) {
            case 'E': case 'e': return Answer::EndRun;
            case 'G': case 'g': return Answer::GoOn;
            case 'A': case 'a': return Answer::GoOnForAll;
            default: break;  // not a choice: keep waiting
        }
    }
}

void ConsoleErrorReporter::drawBox(const RunError& error) {
    std::string box = border();
    box += framed("Error " + std::to_string(codeNumber(error)));
    for (const std::string& line : wrapped(printable(error.text), kBoxInside)) box += framed(line);
    box += framed("");
    if (error.severity == Severity::Fatal) {
        box += framed("The run cannot go on. Press any key to end it.");
    } else {
        box += framed("E: end the run   G: go on   A: go on, also for repeats");
    }
    box += border();
    console_.endLine();
    console_.write(box);
    console_.flush();
}

// A terminal is most likely shared with the error stream: the report then
// starts on a line of its own. Any other console is only flushed, so that
// what it holds keeps its order with the report.
void ConsoleErrorReporter::makeWayOnTheConsole() {
    if (console_.isTerminal()) console_.endLine();
    console_.flush();
}

void ConsoleErrorReporter::printReport(const RunError& error) {
    makeWayOnTheConsole();
    std::fprintf(errorStream_, "norvel: error %d: %s\n", codeNumber(error),
                 printable(error.text).c_str());
    std::fflush(errorStream_);
}

}  // namespace norvel
