#include "support/console_capture.h"

#include <stdexcept>

namespace norvel::testing {

CapturedStream::CapturedStream() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("no temporary file for a captured stream");
}

CapturedStream::~CapturedStream() { std::fclose(file_); }

std::string CapturedStream::text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
    // Back to the end, so that writing may follow the reading.
    std::fseek(file_, 0, SEEK_END);
    return text;
}

}  // namespace norvel::testing
