// The error reporter: a blocking box on the console when a person answers
// at a terminal, a line on standard error otherwise; repeats of one error
// beyond a limit are counted and summed up at the end.
#include "platform/error_report.h"

#include <cerrno>
#include <algorithm>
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
        if (!word.empty()) line += (line.empty() ? "" : " ") + std::string(word);
    }
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
}

std::string framed(const std::string& text) {
    return "| " + text + std::string(kBoxInside - text.size(), ' ') + " |\n";
}

std::string border() { return "+" + std::string(kBoxInside + 2, '-') + "+\n"; }

// Switches a terminal to reading single keys without echo for as long as it
// lives, and back however the scope is left. Keys typed before the box was
// drawn are dropped so that they cannot answer it. Other inputs are left as
// they are.
class SingleKeyInput {
public:
    explicit SingleKeyInput(int fd) : fd_(fd) {
        if (::isatty(fd_) != 1 || ::tcgetattr(fd_, &saved_) != 0) return;
        termios raw = saved_;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active_ = ::tcsetattr(fd_, TCSAFLUSH, &raw) == 0;
    }
    ~SingleKeyInput() {
        if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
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
    termios saved_{};
    bool active_ = false;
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
