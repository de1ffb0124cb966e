// Plain file calls through a FileSystem, and files replaced whole through a
// temporary file and a rename.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvel {

namespace {

constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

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
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kSuffixLetters - 2);
    std::string suffix;
    for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) suffix += kSuffixLetters[pick(random)];
    return suffix;
}

// The file a symbolic link leads to, so that replacing it keeps the link;
// any other name as it is.
std::string replacedFile(const std::string& target) {
    std::error_code error;
    if (!std::filesystem::is_symlink(target, error)) return target;
    const std::filesystem::path resolved = std::filesystem::canonical(target, error);
    return error ? target : resolved.string();
}

}  // namespace

bool fileExists(std::string_view name) {
    struct stat info {};
    return ::stat(std::string(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string_view whatStays(std::string_view name) {
    return fileExists(name) ? "; an earlier file of that name stays as it was" : "";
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

Status openFile(FileSystem& files, std::string_view name, FileHandle& file) {
    return files.open(name, file);
}

FileHandle openFile(FileSystem& files, std::string_view name) {
    FileHandle file;
    files.open(name, file);
    return file;
}

FileHandle createFile(FileSystem& files, std::string_view name) {
    FileHandle file;
    files.create(name, false, file);
    return file;
}

std::size_t readFile(FileHandle& handle, char* buffer, std::size_t n) {
    if (!handle.isOpen()) return 0;
    return readAll(handle.fd(), buffer, n);
}

Status writeFile(FileSystem& files, FileHandle& handle, std::string_view bytes) {
    return files.write(handle, bytes);
}

Status writeFile(FileSystem& files, FileHandle& handle, std::string_view bytes, long n) {
    if (n <= 0) return {};
    return writeFile(files, handle, bytes.substr(0, std::min(bytes.size(), static_cast<std::size_t>(n))));
}

void closeFile(FileHandle& handle) { handle.close(); }

Status eraseFile(FileSystem& files, std::string_view name) { return files.remove(name); }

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

void adviseLargePages(std::string& buffer) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = 2 * 1024 * 1024;
    if (buffer.capacity() < 2 * kLargePage) return;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + buffer.capacity()) & ~(kLargePage - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)buffer;
#endif
}

std::string readFailureText(const Status& read) {
    return read.errorNumber() == ENOENT ? std::string("no such file") : read.reason();
}

Status readWholeFile(FileSystem& files, std::string_view name, std::string& contents) {
    FileHandle file;
    if (Status opened = files.open(name, file); !opened.ok()) return opened;
    contents.clear();
    struct stat info {};
    if (::fstat(file.fd(), &info) == 0 && S_ISREG(info.st_mode)) {
        contents.reserve(static_cast<std::size_t>(info.st_size));
        adviseLargePages(contents);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Status::failure(errno, "read", name);
        if (got == 0) return {};
        contents.append(buffer, static_cast<std::size_t>(got));
    }
}

Status replaceFile(FileSystem& files, std::string_view name, std::string_view bytes) {
    ReplacingFile file(files, name);
    file.write(bytes);
    return file.commit();
}

bool isTemporaryVersionOf(std::string_view candidate, std::string_view target) {
    const std::size_t prefix = target.size() + kTemporaryMarker.size();
    if (candidate.size() != prefix + kTemporarySuffixLength) return false;
    if (!candidate.starts_with(target) || candidate.substr(target.size(), kTemporaryMarker.size()) != kTemporaryMarker) {
        return false;
    }
    const std::string_view suffix = candidate.substr(prefix);
    return suffix.find_first_not_of(std::string_view(kSuffixLetters)) == std::string_view::npos;
}

ReplacingFile::ReplacingFile(FileSystem& files, std::string_view target)
    : files_(files), shownName_(target), target_(replacedFile(std::string(target))) {
    for (int attempt = 0; attempt < 100 && !file_.isOpen(); ++attempt) {
        temporary_ = target_ + std::string(kTemporaryMarker) + randomSuffix();
        status_ = files_.create(temporary_, true, file_);
        if (!status_.ok() && status_.errorNumber() != EEXIST) break;
    }
    if (!file_.isOpen()) {
        status_ = named(status_);
        temporary_.clear();
    }
}

ReplacingFile::~ReplacingFile() { discard(); }

Status ReplacingFile::named(const Status& failure) const {
    return Status::failure(failure.errorNumber(), "write", shownName_);
}

void ReplacingFile::write(std::string_view bytes) {
    if (!file_.isOpen() || !status_.ok()) return;
    // A large piece (a table's records) goes out as it is, not copied.
    if (bytes.size() >= kChunk) {
        writePending();
        if (!status_.ok()) return;
        writeThrough(bytes);
        return;
    }
    pending_.append(bytes);
    if (pending_.size() >= kChunk) writePending();
}

void ReplacingFile::writeGathered() { writePending(); }

void ReplacingFile::writePending() {
    if (file_.isOpen() && status_.ok() && !pending_.empty()) writeThrough(pending_);
    pending_.clear();
}

// Every few megabytes the disk is asked to start on them, so that it works
// while the rest is made and the flush at the commit waits for little.
void ReplacingFile::writeThrough(std::string_view bytes) {
    if (Status written = files_.write(file_, bytes); !written.ok()) {
        status_ = named(written);
        return;
    }
    unflushed_ += bytes.size();
    if (unflushed_ >= kFlushStart) {
        files_.startFlush(file_);
        unflushed_ = 0;
    }
}

void ReplacingFile::finishWriting() {
    writePending();
    std::string().swap(pending_);
    if (file_.isOpen() && status_.ok()) files_.startFlush(file_);
    unflushed_ = 0;
}

Status ReplacingFile::commit(Commit commit) {
    if (!file_.isOpen()) return status_;
    writePending();
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(file_.fd(), old.st_mode & 07777);
    }
    // Flushed, the bytes reach the disk before the name does, so that even a
    // power cut leaves either the old file or the whole new one.
    if (status_.ok() && commit == Commit::Flushed) {
        if (Status flushed = files_.flush(file_); !flushed.ok()) status_ = named(flushed);
    }
    if (Status closed = file_.close(); !closed.ok() && status_.ok()) status_ = named(closed);
    if (status_.ok()) {
        if (Status renamed = files_.rename(temporary_, target_); !renamed.ok()) {
            status_ = Status::failure(renamed.errorNumber(), "replace", shownName_);
        }
    }
    if (!status_.ok()) {
        discard();
        return status_;
    }
    temporary_.clear();
    return status_;
}

// The temporary file goes whatever happened; a failure to remove it is left
// for the next run, which removes temporary files of the names it writes.
void ReplacingFile::discard() {
    file_.close();
    if (!temporary_.empty()) files_.remove(temporary_);
    temporary_.clear();
}

}  // namespace norvel
