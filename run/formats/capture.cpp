// The capture protocol around a printed text output.
#include "run/formats/capture.h"

#include "platform/files.h"

namespace norvel {

void beginCapture(Channel& channel) {
    // Opening it truncates it anyway: a file that could not be removed still
    // holds nothing of an earlier capture.
    (void)eraseFile(channel.files(), kCaptureFile);
    channel.openCaptureFile(kCaptureFile);
    channel.setCapture(true);
}

void endCapture(Channel& channel) {
    channel.openCaptureFile("");
    channel.setCapture(false);
}

}  // namespace norvel
