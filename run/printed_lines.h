// Several lines printed with one printLine: the lines joined by line breaks
// give the capture file and the console the same bytes as one printLine per
// line, with one write instead of many.
#pragma once

#include <string>
#include <string_view>

#include "platform/channel.h"

namespace norvel {

class PrintedLines {
public:
    PrintedLines& operator<<(std::string_view line) {
        if (!empty_) text_ += '\n';
        text_ += line;
        empty_ = false;
        return *this;
    }

    // Prints the lines collected so far and starts anew.
    void printTo(Channel& channel) {
        if (empty_) return;
        channel.printLine(text_);
        text_.clear();
        empty_ = true;
    }

private:
    std::string text_;
    bool empty_ = true;
};

}  // namespace norvel
