// The entry of the run: the 38 phases in order, and the process around them.
#pragma once

#include <functional>

#include "platform/console.h"
#include "platform/errors.h"
#include "run/run.h"

namespace norvel {

// Runs phases 1 to 38 once each, in order, in the current folder.
void norvel(Run& run);

// Exit status of the process.
enum class ExitStatus { Completed = 0, CompletedWithErrors = 1, Ended = 2 };

// Runs norvel() and gives the exit status: 0 when it completed without an
// error report, 1 when it completed after at least one, 2 when an error
// ended it. Every table the run created is complete on disk when it
// returns; when an error ended it, the inputs changed in place are as last
// written.
// The body is the run itself; tests give smaller ones.
using RunBody = std::function<void(Run&)>;
// Every file call of the run goes through `files`.
ExitStatus runProcess(Console& console, ErrorReporter& errors, FileSystem& files,
                      Clock clock = systemDate, const RunBody& body = norvel);

}  // namespace norvel
