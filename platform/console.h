// The process's text console. On a terminal it is drawn with the standard
// terminal control sequences; otherwise it is standard output as plain lines
// and clearing writes nothing.
#pragma once

#include <cstdio>
#include <string_view>

namespace norvel {

class Console {
public:
    // out: where the console is drawn; terminal: whether it is a terminal.
    Console(std::FILE* out, bool terminal);
    // Standard output, a terminal when isatty() says so. Call it before
    // anything is written to standard output: a file or pipe gets a large
    // buffer.
    static Console standardOutput();

    bool isTerminal() const;
    void write(std::string_view text);
    void lineBreak();  // to the start of the next line
    // Empties the console, cursor at row 0, column 0.
    void clearScreen();
    // Clears the row from the column to its end; the cursor stays there.
    void clearRegion(int row, int column);
    void flush();
    // Moves to the start of a line unless the cursor already stands at one.
    void endLine();
    // Ends the last line if the cursor is not at the start of one, so that
    // whatever follows the process starts on a line of its own.
    void finish();

private:
    std::FILE* out_;
    bool terminal_;
    bool atLineStart_ = true;
};

}  // namespace norvel
