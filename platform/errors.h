// Run-time errors: every error the platform meets is reported through one
// reporter, which shows it and then lets the run go on or ends it.
#pragma once

#include <string>
#include <utility>

namespace norvel {

enum class ErrorCode {
    CannotOpenTable = 1,   // missing or unreadable table file
    DamagedTable = 2,      // a table file whose layout does not hold together
    NoSuchField = 3,       // a name that names no field of the table
    TextTooLong = 4,       // text longer than its field: stored cut
    NumberTooWide = 5,     // number too wide for its field: left blank
    CannotWriteTable = 6,  // a table or index file that cannot be written
    NoTableInArea = 7,     // an operation on a work area that holds no table
    CellNotReadable = 8,   // a value that cannot be used where a number is needed
    BadArgument = 9,       // an engine call that the engine cannot carry out
    CannotWriteOutput = 10,  // a text output that cannot be written
    NothingToRead = 11,    // an input that gives the run nothing (or too little) to work on
    CannotReadFile = 12,     // a text file that cannot be opened to be read
    FolderInUse = 13,        // another run holds the working folder
    CannotLockFolder = 14,   // the working folder cannot be opened or locked
};

// Whether the run can do its job after the error. Where going on leaves a
// defined result (a text stored cut, a number left blank, a pair not used),
// the error is Recoverable; where it cannot (a table that cannot be opened),
// it is Fatal.
enum class Severity { Recoverable, Fatal };

struct RunError {
    ErrorCode code;
    std::string text;     // names the file, the field or the value
    Severity severity;
    std::string subject;  // groups repeats of one error (e.g. "desc of ucities.dbf")
};

// Thrown by a reporter when the run is to end; caught only by the entry.
struct RunEnded {
    RunError error;
};

class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    // Shows the error. Returns when the run goes on; throws RunEnded when it
    // ends.
    virtual void report(const RunError& error) = 0;
    // Number of errors reported so far (repeats included).
    virtual int reportedCount() const = 0;
    // Called once at the end of the process: prints what was summarised.
    virtual void finish() {}
};

// Reports a fatal error and ends the run: it never returns. A reporter
// that returned from a fatal report is overruled, so no code after a
// fatal error ever runs.
[[noreturn]] inline void reportFatal(ErrorReporter& reporter, ErrorCode code, std::string text,
                                     std::string subject) {
    RunError error{code, std::move(text), Severity::Fatal, std::move(subject)};
    reporter.report(error);
    throw RunEnded{std::move(error)};
}

}  // namespace norvel
