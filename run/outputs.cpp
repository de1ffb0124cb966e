#include "run/outputs.h"

#include <string>

#include "platform/files.h"

namespace norvel {

namespace {

// What is left of an output that could not be written.
std::string_view whatStays(std::string_view output) {
    return fileExists(output) ? "; an earlier file of that name stays as it was" : "";
}

void reportUnwritten(Run& run, std::string_view output, std::string_view why) {
    run.errors.report(RunError{ErrorCode::CannotWriteOutput,
                               "cannot write \"" + std::string(output) + "\": " + std::string(why),
                               Severity::Recoverable, std::string(output)});
}

// A capture file that lost lines makes no output.
bool captureWhole(Run& run, std::string_view output) {
    if (!run.channel.captureFailed(kCaptureFile)) return true;
    reportUnwritten(run, output,
                    "its lines could not all be written to \"temp.txt\" (" +
                        run.channel.captureStatus(kCaptureFile).reason() + ")" +
                        std::string(whatStays(output)));
    return false;
}

void reportFinished(Run& run, std::string_view output, const Status& finished) {
    if (finished.ok()) return;
    run.errors.report(RunError{ErrorCode::CannotWriteOutput,
                               finished.toString() + std::string(whatStays(output)),
                               Severity::Recoverable, std::string(output)});
}

}  // namespace

void finishCapturedOutput(Run& run, std::string_view output, Replacements replacements) {
    if (captureWhole(run, output)) finishExportedOutput(run, output, replacements);
}

void finishFollowedOutput(Run& run, std::string_view output, FinishingCopy& copy) {
    reportFinished(run, output, copy.finish());
}

void finishExportedOutput(Run& run, std::string_view output, Replacements replacements) {
    reportFinished(run, output, finishCapture(run.files, output, replacements));
}

void checkCapturedOutput(Run& run, std::string_view name) {
    if (run.channel.captureFailed(name)) {
        const Status failure = run.channel.captureStatus(name);
        reportUnwritten(run, name,
                        "\"" + failure.subject() + "\" could not be created or its lines could "
                        "not all be written (" + failure.reason() + ")");
    }
}

}  // namespace norvel
