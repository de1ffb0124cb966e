// The console: terminal control sequences on a terminal, plain lines
// otherwise. A terminal is flushed after every write so that what is printed
// shows at once; other streams keep stdio's buffering.
#include "platform/console.h"

#include <algorithm>
#include <string>
#include <unistd.h>

namespace norvel {

namespace {
constexpr std::size_t kStreamBuffer = 256 * 1024;
}  // namespace

Console::Console(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

Console Console::standardOutput() {
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    // A file or a pipe takes the run's many lines in large writes. The
    // buffer outlives every use of the stream, to the process's exit.
    static char buffer[kStreamBuffer];
    if (!terminal) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return Console(stdout, terminal);
}

bool Console::isTerminal() const { return terminal_; }

void Console::write(std::string_view text) {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), out_);
    atLineStart_ = text.back() == '\n';
    if (terminal_) std::fflush(out_);
}

void Console::lineBreak() {
    std::fputc('\n', out_);
    atLineStart_ = true;
    if (terminal_) std::fflush(out_);
}

void Console::clearScreen() {
    if (!terminal_) return;
    std::fputs("\x1b[2J\x1b[H", out_);
    atLineStart_ = true;
    std::fflush(out_);
}

void Console::clearRegion(int row, int column) {
    if (!terminal_) return;
    row = std::max(row, 0);
    column = std::max(column, 0);
    const std::string sequence =
        "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + "H\x1b[K";
    std::fputs(sequence.c_str(), out_);
    atLineStart_ = column == 0;
    std::fflush(out_);
}

void Console::flush() { std::fflush(out_); }

void Console::endLine() {
    if (!atLineStart_) lineBreak();
}

void Console::finish() {
    endLine();
    flush();
}

}  // namespace norvel
