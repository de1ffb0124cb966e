// Streams for tests that check what is shown: a temporary stream whose bytes
// can be read back, and a console drawn into one.
#pragma once

#include <cstdio>
#include <string>

#include "platform/console.h"

namespace norvel::testing {

// A temporary file opened for writing and reading back; closed (and gone)
// when the object goes.
class CapturedStream {
public:
    CapturedStream();
    ~CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* file() const { return file_; }
    // Everything written so far; later writes go on at the end.
    std::string text();

private:
    std::FILE* file_;
};

// A console drawn into a captured stream, as a terminal or as plain lines.
class CapturedConsole {
public:
    explicit CapturedConsole(bool terminal = false) : console_(stream_.file(), terminal) {}

    Console& console() { return console_; }
    // Everything drawn so far.
    std::string text() { return stream_.text(); }

private:
    CapturedStream stream_;
    Console console_;
};

}  // namespace norvel::testing
