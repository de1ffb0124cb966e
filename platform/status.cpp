#include "platform/status.h"

#include <cstring>

namespace norvel {

Status Status::failure(int errorNumber, std::string_view action, std::string_view subject) {
    Status status;
    status.failed_ = true;
    status.errorNumber_ = errorNumber;
    status.action_ = action;
    status.subject_ = subject;
    return status;
}

std::string Status::reason() const {
    if (errorNumber_ == 0) return "the system gave no reason";
    return std::strerror(errorNumber_);
}

std::string Status::toString() const {
    if (ok()) return "ok";
    return "cannot " + action_ + " \"" + subject_ + "\": " + reason();
}

}  // namespace norvel
