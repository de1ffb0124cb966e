// The outcome of a call to the operating system: ok, or the system's error
// number with what was being done and to what. Cheap to copy and to test.
#pragma once

#include <string>
#include <string_view>

namespace norvel {

class Status {
public:
    // Ok.
    Status() = default;
    // errorNumber: an errno value (0 when the system gave none); action: what
    // was being done, as a verb ("open", "write", "rename"); subject: the file
    // or thing it was done to.
    static Status failure(int errorNumber, std::string_view action, std::string_view subject);

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    int errorNumber() const { return errorNumber_; }
    const std::string& action() const { return action_; }
    const std::string& subject() const { return subject_; }
    // The system's text for the error number ("no space left on device"),
    // or "the system gave no reason".
    std::string reason() const;
    // "cannot write \"lines.dbf\": no space left on device"; "ok" when ok.
    std::string toString() const;

private:
    bool failed_ = false;
    int errorNumber_ = 0;
    std::string action_;
    std::string subject_;
};

}  // namespace norvel
