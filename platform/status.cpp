/*
 * Builds and writes out Status values. failure() keeps an errno with what was being done and to
 * what, and may also carry the reason in words; problem() keeps an error code and a whole message.
 * toString() gives a problem's message as it is, and otherwise builds "cannot <action>
 * "<subject>": <reason>" from reason(). joinedFailures() folds several outcomes into a single
 * problem.
 */
#include "platform/status.h"

#include <cstring>
#include <utility>

namespace norvel {

Status Status::failure(int errorNumber, std::string_view action, std::string_view subject) {
    Status status;
    status.failed_ = true;
    status.errorNumber_ = errorNumber;
    status.action_ = action;
    status.subject_ = subject;
    return status;
}

Status Status::failure(int errorNumber, std::string_view action, std::string_view subject,
                       std::string reasonText) {
    // Built on the three-argument form, so the two kinds of failure differ only in reasonText_.
    Status status = failure(errorNumber, action, subject);
    status.reasonText_ = std::move(reasonText);
    return status;
}

Status Status::problem(ErrorCode code, std::string message) {
    Status status;
    status.failed_ = true;
    status.code_ = code;
    status.message_ = std::move(message);
    return status;
}

std::string Status::reason() const {
    if (!reasonText_.empty()) return reasonText_;
    // Checked before strerror, so a failure without an errno still reads as a sentence.
    if (errorNumber_ == 0) return "the system gave no reason";
    // Lower-cased so that it reads on in the sentence that names the file.
    std::string text = std::strerror(errorNumber_);
    // Only a first letter from 'A' to 'Z' is changed: "No space left on device" becomes "no space
    // left on device".
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string Status::toString() const {
    if (ok()) return "ok";
    // failure() never sets message_, so text here marks a problem.
    if (!message_.empty()) return message_;
    return "cannot " + action_ + " \"" + subject_ + "\": " + reason();
}

Status joinedFailures(const std::vector<Status>& statuses, ErrorCode code) {
    std::string text;
    for (const Status& status : statuses) {
        if (status.ok()) continue;
        // Ok statuses are skipped: from ok, A and B the result joins only A and B, as "A; B".
        if (!text.empty()) text += "; ";
        text += status.toString();
    }
    // An empty list, or one where every status is ok, leaves text empty and gives ok.
    return text.empty() ? Status() : Status::problem(code, std::move(text));
}

}  // namespace norvel
