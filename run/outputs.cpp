#include "run/outputs.h"

#include <string>

namespace norvel {

namespace {

void reportUnwritten(Run& run, std::string_view output, std::string_view why) {
    run.errors.report(RunError{ErrorCode::CannotWriteOutput,
                               "cannot write \"" + std::string(output) + "\": " + std::string(why),
                               Severity::Recoverable, std::string(output)});
}

}  // namespace

void finishCapturedOutput(Run& run, std::string_view output, Replacements replacements) {
    if (run.channel.captureFailed(kCaptureFile)) {
        reportUnwritten(run, output,
                        "its lines could not all be written to \"temp.txt\"; an earlier file "
                        "of that name stays as it was");
        return;
    }
    finishExportedOutput(run, output, replacements);
}

void finishExportedOutput(Run& run, std::string_view output, Replacements replacements) {
    if (!finishCapture(output, replacements)) {
        reportUnwritten(run, output, "an earlier file of that name stays as it was");
    }
}

void checkCapturedOutput(Run& run, std::string_view name) {
    if (run.channel.captureFailed(name)) {
        reportUnwritten(run, name, "it could not be created or its lines could not all be written");
    }
}

}  // namespace norvel
