/*
 * Binds one named capture file to an object's life: the constructor opens it and turns capture on,
 * end() closes it once and reports a failed write as recoverable, and the destructor drops it if
 * end() never ran.
 */
#include "run/formats/captured_output.h"

#include "platform/files.h"

namespace norvel {

CapturedOutput::CapturedOutput(Channel& channel, ErrorReporter& errors, std::string_view name)
    : channel_(channel), errors_(errors), name_(name) {
    channel_.openCaptureFile(name_);
    channel_.setCapture(true);
}

CapturedOutput::~CapturedOutput() {
    if (!ended_) channel_.dropCaptureFile();
}

void CapturedOutput::end() {
    if (ended_) return;
    ended_ = true;
    channel_.openCaptureFile("");
    channel_.setCapture(false);
    if (const Status written = channel_.captureStatus(name_); !written.ok()) {
        errors_.report(RunError{ErrorCode::CannotWriteOutput,
                                written.toString() + std::string(whatStays(channel_.files(), name_)),
                                Severity::Recoverable, name_});
    }
}

}  // namespace norvel
