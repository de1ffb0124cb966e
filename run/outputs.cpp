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

}  // namespace

void finishCapturedOutput(Run& run, std::string_view output, Replacements replacements) {
    if (run.channel.captureFailed(kCaptureFile)) {
        reportUnwritten(run, output,
                        "its lines could not all be written to \"temp.txt\" (" +
                            run.channel.captureStatus(kCaptureFile).reason() + ")" +
                            std::string(whatStays(output)));
        return;
    }
    finishExportedOutput(run, output, replacements);
}

void finishExportedOutput(Run& run, std::string_view output, Replacements replacements) {
    if (const Status finished = finishCapture(run.files, output, replacements); !finished.ok()) {
        run.errors.report(RunError{ErrorCode::CannotWriteOutput,
                                   finished.toString() + std::string(whatStays(output)),
                                   Severity::Recoverable, std::string(output)});
    }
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
