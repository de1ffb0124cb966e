// A text output that takes the lines as the run prints them, under its own
// name ("nonconn.txt", "chisq.txt", "stata.txt"): begun, printed into,
// ended. Its file is written beside its place and takes that place when it
// ends, so the file of its name is always its earlier version or the whole
// new one.
#pragma once

#include <string>
#include <string_view>

#include "platform/channel.h"
#include "platform/errors.h"

namespace norvel {

class CapturedOutput {
public:
    // Closes any open capture file, begins this one and switches capture on.
    CapturedOutput(Channel& channel, ErrorReporter& errors, std::string_view name);
    // One never ended (a step cut short by an error) is dropped: an earlier
    // file of its name stays.
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Switches capture off and puts the output in its place, its bytes on
    // the disk first. One that could not be written whole is reported
    // (CannotWriteOutput, recoverable) and leaves an earlier file as it was.
    void end();

private:
    Channel& channel_;
    ErrorReporter& errors_;
    std::string name_;
    bool ended_ = false;
};

}  // namespace norvel
