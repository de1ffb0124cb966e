#include "platform/standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace norvel {

namespace {

bool isClosed(int descriptor) { return ::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

Status holdStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (!isClosed(descriptor)) continue;
        const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) return Status::failure(errno, "open", "/dev/null");
        // The lowest free number is taken, which is this one while the
        // lower ones are open; anything else is moved into place.
        if (opened != descriptor) {
            const bool moved = ::dup2(opened, descriptor) == descriptor;
            const int movingError = errno;
            ::close(opened);
            if (!moved) return Status::failure(movingError, "move", "/dev/null");
        }
    }
    return {};
}

}  // namespace norvel
