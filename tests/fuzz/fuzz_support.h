// What the fuzz targets share: a private working folder for the files the
// engine reads and writes, a reporter that ends a run as the entry would,
// and a reader that takes choices from the front of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace norvel::fuzz {

// A fresh folder under the system's temporary folder, made once per
// process and removed when the process ends; files one input leaves are
// removed before the next. The current folder stays where it is, so that
// libFuzzer finds its inputs and writes what it finds there.
void makePrivateFolder();
void emptyPrivateFolder();
// The absolute path of a file in the private folder.
std::string inFolder(std::string_view name);
void writeFileBytes(const std::string& path, std::string_view bytes);

// Keeps going after recoverable errors and throws RunEnded on fatal ones,
// as the run's own reporter does; the texts must name something.
class EndingReporter : public ErrorReporter {
public:
    void report(const RunError& error) override;
    int reportedCount() const override { return count_; }

private:
    int count_ = 0;
};

// Runs the steps as one run: a RunEnded thrown by them ends it, as the
// entry catches it. Anything else thrown escapes and fails the target.
void asOneRun(const std::function<void()>& steps);

// Takes small numbers from the front of the input; past its end, zeros.
class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(data), size) {}
    unsigned byte() {
        if (bytes_.empty()) return 0;
        const auto value = static_cast<unsigned char>(bytes_.front());
        bytes_.remove_prefix(1);
        return value;
    }
    // 0 to count-1.
    unsigned below(unsigned count) { return count == 0 ? 0 : byte() % count; }
    std::string_view rest() const { return bytes_; }

private:
    std::string_view bytes_;
};

}  // namespace norvel::fuzz
