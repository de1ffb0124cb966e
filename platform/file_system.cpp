// The file calls of the operating system, on POSIX file descriptors.
#include "platform/file_system.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvel {

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(other.fd_), name_(std::move(other.name_)) {
    other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        // A handle whose close matters is closed by its owner first, who
        // looks at how it went; here nothing is left to tell it to.
        (void)close();
        fd_ = other.fd_;
        name_ = std::move(other.name_);
        other.fd_ = -1;
    }
    return *this;
}

FileHandle::~FileHandle() { (void)close(); }  // as in the assignment

Status FileHandle::close() {
    const bool closed = fd_ < 0 || ::close(fd_) == 0;
    const int reason = errno;
    fd_ = -1;
    return closed ? Status() : Status::failure(reason, "close", name_);
}

std::string_view kindText(FileKind kind) {
    switch (kind) {
        case FileKind::Regular: return "a regular file";
        case FileKind::Folder: return "a folder";
        case FileKind::Pipe: return "a named pipe";
        case FileKind::Device: return "a device";
        case FileKind::Socket: return "a socket";
        case FileKind::Other: break;
    }
    return "not a regular file";
}

namespace {

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

FileIdentity identityOf(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::uint64_t>(info.st_size),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec),
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec),
                        static_cast<std::int64_t>(info.st_ctim.tv_sec),
                        static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
}

// A folder opened for a lock or a sync.
int openFolder(const std::string& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

class SystemFiles : public FileSystem {
public:
    // O_NONBLOCK: opening a named pipe must not wait for a writer; the
    // check after it refuses the pipe anyway. Reads of a regular file do
    // not block whatever the flag says.
    Status open(std::string_view name, FileHandle& file) override {
        const std::string path(name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        file = FileHandle(fd, path);
        if (fd < 0) return Status::failure(errno, "open", name);
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int reason = errno;
            (void)file.close();  // the open already failed: its close has nothing to add
            return Status::failure(reason, "open", name);
        }
        if (!S_ISREG(info.st_mode)) {
            const FileKind kind = kindOf(info.st_mode);
            (void)file.close();  // opened only to be refused
            return Status::failure(kind == FileKind::Folder ? EISDIR : 0, "open", name,
                                   "it is " + std::string(kindText(kind)) + ", not a regular file");
        }
        return {};
    }

    Status read(FileHandle& file, char* buffer, std::size_t n, std::size_t& got) override {
        got = 0;
        if (!file.isOpen()) return Status::failure(EBADF, "read", file.name());
        while (got < n) {
            const ssize_t piece = ::read(file.fd(), buffer + got, n - got);
            if (piece < 0) {
                if (errno == EINTR) continue;
                return Status::failure(errno, "read", file.name());
            }
            if (piece == 0) break;
            got += static_cast<std::size_t>(piece);
        }
        return {};
    }

    Status lookup(std::string_view name, FileInfo& info) override {
        info = FileInfo{};
        const std::string path(name);
        struct stat link {};
        if (::lstat(path.c_str(), &link) != 0) return Status::failure(errno, "look at", name);
        struct stat target = link;
        if (S_ISLNK(link.st_mode)) {
            info.isLink = true;
            if (::stat(path.c_str(), &target) != 0) return Status::failure(errno, "look at", name);
            char* resolved = ::realpath(path.c_str(), nullptr);
            if (resolved == nullptr) return Status::failure(errno, "look at", name);
            info.linkTarget = resolved;
            std::free(resolved);
        }
        info.kind = kindOf(target.st_mode);
        info.identity = identityOf(target);
        info.permissions = static_cast<unsigned>(target.st_mode & 07777);
        info.writable = (target.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
        return {};
    }

    Status list(std::string_view folder, std::vector<std::string>& names) override {
        names.clear();
        const std::string path(folder);
        DIR* directory = ::opendir(path.c_str());
        if (directory == nullptr) return Status::failure(errno, "list", folder);
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(directory);
            if (entry == nullptr) break;
            const std::string_view entryName = entry->d_name;
            if (entryName != "." && entryName != "..") names.emplace_back(entryName);
        }
        const int reason = errno;
        ::closedir(directory);
        return reason == 0 ? Status() : Status::failure(reason, "list", folder);
    }

    Status lockFolder(std::string_view folder, FileHandle& lock) override {
        const std::string path(folder);
        const int fd = openFolder(path);
        lock = FileHandle(fd, path);
        if (fd < 0) return Status::failure(errno, "lock", folder);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            const int reason = errno;
            (void)lock.close();  // never locked: nothing to give back
            return Status::failure(reason, "lock", folder);
        }
        return {};
    }

    Status syncFolder(std::string_view folder) override {
        const std::string path(folder);
        FileHandle handle(openFolder(path), path);
        if (!handle.isOpen()) return Status::failure(errno, "sync", folder);
        if (::fsync(handle.fd()) != 0) return Status::failure(errno, "sync", folder);
        return handle.close();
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

    Status setPermissions(FileHandle& file, unsigned permissions) override {
        if (!file.isOpen()) return Status::failure(EBADF, "set the permissions of", file.name());
        if (::fchmod(file.fd(), static_cast<mode_t>(permissions & 07777)) != 0) {
            return Status::failure(errno, "set the permissions of", file.name());
        }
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
