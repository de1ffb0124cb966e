// The capture protocol around a printed text output.
#include "run/formats/capture.h"

namespace norvel {

// "temp.txt" is read back at once and made anew by every run: it need not
// wait for the disk when it ends.
void beginCapture(Channel& channel) {
    channel.openCaptureFile(kCaptureFile, Channel::CaptureFile::Working);
    channel.setCapture(true);
}

void endCapture(Channel& channel) {
    channel.openCaptureFile("");
    channel.setCapture(false);
}

}  // namespace norvel
