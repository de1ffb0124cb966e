#include "run/outputs.h"

#include <memory>
#include <string>

#include "platform/files.h"
#include "run/run_files.h"

namespace norvel {

namespace {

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
                        std::string(whatStays(run.files, output)));
    return false;
}

void reportFinished(Run& run, std::string_view output, const Status& finished) {
    if (finished.ok()) return;
    run.errors.report(RunError{ErrorCode::CannotWriteOutput,
                               finished.toString() + std::string(whatStays(run.files, output)),
                               Severity::Recoverable, std::string(output)});
}

// A copy fed with the whole output: put in place now, or, a held output of
// the run's file list, held for the end of the run. A write that already
// failed is reported at once.
void finishCopy(Run& run, std::string_view output, std::unique_ptr<FinishingCopy> copy) {
    if (!run.heldOutputs.holding() || !isHeldOutput(output) || !copy->status().ok()) {
        reportFinished(run, output, copy->finish());
        return;
    }
    copy->end();
    run.heldOutputs.hold(std::string(output), std::move(copy));
}

}  // namespace

void finishCapturedOutput(Run& run, std::string_view output, Replacements replacements) {
    if (captureWhole(run, output)) finishExportedOutput(run, output, replacements);
}

void finishFollowedOutput(Run& run, std::string_view output, FollowedCapture& capture) {
    finishCopy(run, output, capture.release());
}

void finishExportedOutput(Run& run, std::string_view output, Replacements replacements) {
    std::unique_ptr<FinishingCopy> copy;
    if (const Status copied = copyCapture(run.files, output, replacements, copy); !copied.ok()) {
        reportFinished(run, output, copied);
        return;
    }
    finishCopy(run, output, std::move(copy));
}

void putHeldOutputsInPlace(Run& run) {
    run.heldOutputs.putInPlace(
        [&](std::string_view output, const Status& put) { reportFinished(run, output, put); });
}

}  // namespace norvel
