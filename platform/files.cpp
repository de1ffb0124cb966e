// Plain file calls on POSIX file descriptors, and files replaced whole
// through a temporary file and a rename.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace norvel {

namespace {

// Writes every byte, resuming after interruptions and partial writes.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Reads until n bytes came or the file ended; a failure ends the read.
std::size_t readAll(int fd, char* buffer, std::size_t n) {
    std::size_t total = 0;
    while (total < n) {
        const ssize_t got = ::read(fd, buffer + total, n - total);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

std::string randomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += kLetters[pick(random)];
    return suffix;
}

}  // namespace

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileHandle::~FileHandle() { close(); }

void FileHandle::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool fileExists(std::string_view name) {
    struct stat info {};
    return ::stat(std::string(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<FileIdentity> fileIdentity(std::string_view name) {
    struct stat info {};
    if (::stat(std::string(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::uint64_t>(info.st_size),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec),
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec),
                        static_cast<std::int64_t>(info.st_ctim.tv_sec),
                        static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
}

FileHandle openFile(std::string_view name) {
    return FileHandle(::open(std::string(name).c_str(), O_RDONLY | O_CLOEXEC));
}

FileHandle createFile(std::string_view name) {
    return FileHandle(
        ::open(std::string(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

std::size_t readFile(FileHandle& handle, char* buffer, std::size_t n) {
    if (!handle.isOpen()) return 0;
    return readAll(handle.fd(), buffer, n);
}

bool writeFile(FileHandle& handle, std::string_view bytes) {
    return handle.isOpen() && writeAll(handle.fd(), bytes.data(), bytes.size());
}

void writeFile(FileHandle& handle, std::string_view bytes, long n) {
    if (n <= 0) return;
    writeFile(handle, bytes.substr(0, static_cast<std::size_t>(n)));
}

void closeFile(FileHandle& handle) { handle.close(); }

void eraseFile(std::string_view name) { ::unlink(std::string(name).c_str()); }

std::size_t BufferedReader::read(char* buffer, std::size_t n) {
    std::size_t given = 0;
    while (given < n) {
        if (next_ == chunk_.size()) {
            if (ended_) break;
            chunk_.resize(kChunk);
            const std::size_t got = readFile(handle_, chunk_.data(), kChunk);
            chunk_.resize(got);
            next_ = 0;
            if (got < kChunk) ended_ = true;
            if (got == 0) break;
        }
        const std::size_t take = std::min(n - given, chunk_.size() - next_);
        std::memcpy(buffer + given, chunk_.data() + next_, take);
        next_ += take;
        given += take;
    }
    return given;
}

bool readWholeFile(std::string_view name, std::string& contents) {
    FileHandle file = openFile(name);
    if (!file.isOpen()) return false;
    contents.clear();
    struct stat info {};
    if (::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode)) {
        contents.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

bool replaceFile(std::string_view name, std::string_view bytes) {
    ReplacingFile file(name);
    file.write(bytes);
    return file.commit();
}

ReplacingFile::ReplacingFile(std::string_view target) : target_(target) {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temporary_ = target_ + ".new-" + randomSuffix();
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) temporary_.clear();
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return;
    pending_.append(bytes);
    if (pending_.size() >= kChunk) writePending();
}

void ReplacingFile::writePending() {
    if (fd_ >= 0 && !failed_ && !writeAll(fd_, pending_.data(), pending_.size())) failed_ = true;
    pending_.clear();
}

bool ReplacingFile::commit() {
    if (fd_ < 0) return false;
    writePending();
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd_, old.st_mode & 07777);
    }
    // The bytes reach the disk before the name does, so that a crash leaves
    // either the old file or the whole new one.
    const bool written = !failed_ && ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!written || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace norvel
