// The outcome of an operation that can fail: ok; or the failure of a call
// to the operating system, with the system's error number and what was
// being done and to what; or a problem told by a whole message (a damaged
// table file, a field no table can have) with the run-time error it is.
// Cheap to copy and to test. A value that comes with success is handed
// back through an out-parameter. A status is never left unlooked at: one
// that is dropped on purpose is cast to void, with the reason beside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace norvel {

class [[nodiscard]] Status {
public:
    // Ok.
    Status() = default;
    // errorNumber: an errno value (0 when the system gave none); action: what
    // was being done, as a verb ("open", "write", "rename"); subject: the file
    // or thing it was done to.
    static Status failure(int errorNumber, std::string_view action, std::string_view subject);
    // The same with the reason told in words where no error number says it
    // ("it is a named pipe, not a regular file").
    static Status failure(int errorNumber, std::string_view action, std::string_view subject,
                          std::string reasonText);
    // message: the whole text, naming the file and what is wrong.
    static Status problem(ErrorCode code, std::string message);

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // The run-time error of a problem(). A failure() of a system call has
    // none of its own: its caller names what it meant when it reports it.
    ErrorCode code() const { return code_; }
    int errorNumber() const { return errorNumber_; }
    const std::string& action() const { return action_; }
    const std::string& subject() const { return subject_; }
    // The reason given in words, else the system's text for the error number
    // ("no space left on device"), or "the system gave no reason".
    std::string reason() const;
    // "cannot write \"lines.dbf\": no space left on device"; a problem's
    // message; "ok" when ok.
    std::string toString() const;

private:
    bool failed_ = false;
    ErrorCode code_ = ErrorCode::BadArgument;
    std::string message_;  // a problem's; empty for a failure of a system call
    int errorNumber_ = 0;
    std::string action_;
    std::string subject_;
    std::string reasonText_;
};

// Ok when every status is; otherwise one problem of that code whose message
// joins the failures' texts by "; ", in their order.
Status joinedFailures(const std::vector<Status>& statuses, ErrorCode code);

}  // namespace norvel
