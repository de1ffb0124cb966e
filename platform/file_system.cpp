// The file calls of the operating system, on POSIX file descriptors.
#include "platform/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace norvel {

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)) {
    other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        name_ = std::move(other.name_);
        other.fd_ = -1;
    }
    return *this;
}

FileHandle::~FileHandle() { close(); }

Status FileHandle::close() {
    const bool closed = fd_ < 0 || ::close(fd_) == 0;
    const int reason = errno;
    fd_ = -1;
    return closed ? Status() : Status::failure(reason, "close", name_);
}

namespace {

class SystemFiles : public FileSystem {
public:
    Status open(std::string_view name, FileHandle& file) override {
        const std::string path(name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        file = FileHandle(fd, path);
        return fd >= 0 ? Status() : Status::failure(errno, "open", name);
    }

    Status create(std::string_view name, bool exclusive, FileHandle& file) override {
        const std::string path(name);
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
        const int fd = ::open(path.c_str(), flags, 0666);
        file = FileHandle(fd, path);
        return fd >= 0 ? Status() : Status::failure(errno, "create", name);
    }

    // Resumes after interruptions and partial writes.
    Status write(FileHandle& file, std::string_view bytes) override {
        if (!file.isOpen()) return Status::failure(EBADF, "write", file.name());
        const char* data = bytes.data();
        std::size_t size = bytes.size();
        while (size > 0) {
            const ssize_t written = ::write(file.fd(), data, size);
            if (written < 0) {
                if (errno == EINTR) continue;
                return Status::failure(errno, "write", file.name());
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return {};
    }

    Status flush(FileHandle& file) override {
        if (!file.isOpen()) return Status::failure(EBADF, "flush", file.name());
        if (::fsync(file.fd()) != 0) return Status::failure(errno, "flush", file.name());
        return {};
    }

    void startFlush(FileHandle& file) override {
#if defined(SYNC_FILE_RANGE_WRITE)
        if (file.isOpen()) ::sync_file_range(file.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
        (void)file;
#endif
    }

    Status rename(std::string_view from, std::string_view to) override {
        if (::rename(std::string(from).c_str(), std::string(to).c_str()) != 0) {
            return Status::failure(errno, "rename", to);
        }
        return {};
    }

    Status remove(std::string_view name) override {
        if (::unlink(std::string(name).c_str()) != 0 && errno != ENOENT) {
            return Status::failure(errno, "remove", name);
        }
        return {};
    }
};

}  // namespace

FileSystem& systemFiles() {
    static SystemFiles files;
    return files;
}

}  // namespace norvel
