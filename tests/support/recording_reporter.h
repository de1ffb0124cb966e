// An error reporter for tests: keeps every report, lets the run go on after
// recoverable errors and ends it (throws RunEnded) after fatal ones, or
// after every report when `endsOnEveryReport` is set (as the answer "end"
// on a terminal does).
#pragma once

#include <vector>

#include "platform/errors.h"

namespace norvel::testing {

class RecordingReporter : public ErrorReporter {
public:
    void report(const RunError& error) override {
        errors.push_back(error);
        if (endsOnEveryReport || error.severity == Severity::Fatal) throw RunEnded{error};
    }
    int reportedCount() const override { return static_cast<int>(errors.size()); }

    std::vector<RunError> errors;
    bool endsOnEveryReport = false;
};

}  // namespace norvel::testing
