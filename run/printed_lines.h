// Lines printed together: the lines joined by line breaks and printed with
// one printLine give the capture file and the console the same bytes as one
// printLine per line, with one write instead of many. The pair passes print
// a place's lines when the next place begins, so that a report about a place
// still follows every line of the places before it.
#pragma once

#include <string>
#include <string_view>

#include "platform/channel.h"

namespace norvel {

class PrintedLines {
public:
    explicit PrintedLines(Channel& channel) : channel_(channel) {}

    PrintedLines& operator<<(std::string_view line) {
        if (!empty_) text_ += '\n';
        text_ += line;
        empty_ = false;
        return *this;
    }

    // One line made of the pieces, joined without a copy of its own.
    template <typename... Pieces>
    PrintedLines& line(const Pieces&... pieces) {
        if (!empty_) text_ += '\n';
        (text_.append(pieces), ...);
        empty_ = false;
        return *this;
    }

    // Prints the lines collected so far and starts anew.
    void print() {
        if (empty_) return;
        channel_.printLine(text_);
        text_.clear();
        empty_ = true;
    }

private:
    Channel& channel_;
    std::string text_;
    bool empty_ = true;
};

}  // namespace norvel
