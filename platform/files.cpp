// Plain file calls through a FileSystem, and files replaced whole through a
// temporary file and a rename.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <sys/mman.h>

#include "platform/text.h"

namespace norvel {

namespace {

constexpr char kSuffixLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string randomSuffix() {
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kSuffixLetters - 2);
    std::string suffix;
    for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) suffix += kSuffixLetters[pick(random)];
    return suffix;
}

// The file that replacing the target replaces: the file a symbolic link
// leads to, so that the link stays (also one not there yet, when its folder
// is); any other name as it is. Gives the permissions of an existing
// regular file too. Anything but a regular file is refused.
Status replacedFile(FileSystem& files, const std::string& target, std::string& replaced,
                    std::optional<unsigned>& permissions) {
    replaced = target;
    permissions.reset();
    FileInfo info;
    const Status looked = files.lookup(target, info);
    if (!looked.ok()) {
        if (looked.errorNumber() != ENOENT) return looked;
        if (!info.isLink) return {};  // a new file
        // A link to a file not there yet: made where it leads. One whose
        // folder is not there either has nowhere to lead; the link stays.
        if (info.linkTarget.empty()) {
            return Status::failure(ENOENT, "write", target,
                                   "it is a symbolic link to a folder that is not there");
        }
        replaced = info.linkTarget;
        return {};
    }
    if (info.isLink) replaced = info.linkTarget;
    if (info.kind != FileKind::Regular) {
        return Status::failure(info.kind == FileKind::Folder ? EISDIR : 0, "write", target,
                               std::string(info.isLink ? "it leads to " : "it is ") +
                                   std::string(kindText(info.kind)) + ", not a regular file");
    }
    permissions = info.permissions;
    return {};
}

// Beside the file: the same folder, the name hidden and marked.
std::string temporaryNameFor(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return file.substr(0, nameStart) + "." + file.substr(nameStart) + std::string(kTemporaryMarker) +
           randomSuffix();
}

}  // namespace

Status fileExists(FileSystem& files, std::string_view name, bool& exists) {
    exists = false;
    FileInfo info;
    const Status looked = files.lookup(name, info);
    if (!looked.ok()) return looked.errorNumber() == ENOENT ? Status() : looked;
    exists = info.kind != FileKind::Folder;
    return {};
}

std::string_view whatStays(FileSystem& files, std::string_view name) {
    // Unknown when it cannot be looked at: then the message says nothing of
    // it; nor when it is no regular file, which is never replaced.
    FileInfo info;
    if (!files.lookup(name, info).ok() || info.kind != FileKind::Regular) return "";
    return "; an earlier file of that name stays as it was";
}

std::optional<FileIdentity> fileIdentity(FileSystem& files, std::string_view name) {
    FileInfo info;
    if (!files.lookup(name, info).ok() || info.kind != FileKind::Regular) return std::nullopt;
    return info.identity;
}

Status openFile(FileSystem& files, std::string_view name, FileHandle& file) {
    return files.open(name, file);
}

Status readFile(FileSystem& files, FileHandle& handle, char* buffer, std::size_t n, std::size_t& got) {
    got = 0;
    if (!handle.isOpen()) return {};
    return files.read(handle, buffer, n, got);
}

Status eraseFile(FileSystem& files, std::string_view name) {
    FileInfo info;
    const Status looked = files.lookup(name, info);
    if (!looked.ok()) return looked.errorNumber() == ENOENT ? Status() : looked;
    if (info.kind != FileKind::Regular) return {};  // never the run's to remove
    return files.remove(info.isLink ? std::string_view(info.linkTarget) : name);
}

Status checkReplaceable(FileSystem& files, std::string_view name) {
    std::string replaced;
    std::optional<unsigned> permissions;
    const Status found = replacedFile(files, std::string(name), replaced, permissions);
    return found.ok() ? found : Status::failure(found.errorNumber(), "write", name, found.reason());
}

Status BufferedReader::read(char* buffer, std::size_t n, std::size_t& got) {
    got = 0;
    if (!failed_.ok()) return failed_;
    while (got < n) {
        if (next_ == chunk_.size()) {
            if (ended_) break;
            chunk_.resize(kChunk);
            std::size_t read = 0;
            failed_ = readFile(files_, handle_, chunk_.data(), kChunk, read);
            chunk_.resize(read);
            next_ = 0;
            if (!failed_.ok()) return failed_;
            if (read < kChunk) ended_ = true;
            if (read == 0) break;
        }
        const std::size_t take = std::min(n - got, chunk_.size() - next_);
        std::memcpy(buffer + got, chunk_.data() + next_, take);
        next_ += take;
        got += take;
    }
    return {};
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

std::string unreadFileText(std::string_view kind, std::string_view name, const Status& read) {
    if (read.action() == "read") return read.toString();
    return "cannot open " + std::string(kind) + " " + inQuotes(name) + ": " + readFailureText(read);
}

Status readWholeFile(FileSystem& files, std::string_view name, std::string& contents) {
    FileHandle file;
    if (Status opened = files.open(name, file); !opened.ok()) return opened;
    contents.clear();
    // The size only makes room at once; a file that cannot be looked at is
    // read all the same, its bytes making room as they come.
    if (FileInfo info; files.lookup(name, info).ok() && info.kind == FileKind::Regular) {
        contents.reserve(static_cast<std::size_t>(info.identity.size));
        adviseLargePages(contents);
    }
    char buffer[65536];
    for (;;) {
        std::size_t got = 0;
        if (Status read = files.read(file, buffer, sizeof buffer, got); !read.ok()) return read;
        contents.append(buffer, got);
        if (got < sizeof buffer) return {};  // the end
    }
}

Status replaceFile(FileSystem& files, std::string_view name, std::string_view bytes) {
    ReplacingFile file(files, name);
    file.write(bytes);
    return file.commit();
}

std::string temporaryVersionTarget(std::string_view candidate) {
    const std::size_t marker = candidate.size() >= kTemporarySuffixLength + kTemporaryMarker.size()
                                   ? candidate.size() - kTemporarySuffixLength - kTemporaryMarker.size()
                                   : std::string_view::npos;
    if (marker == std::string_view::npos || marker < 2 || candidate[0] != '.') return "";
    if (candidate.substr(marker, kTemporaryMarker.size()) != kTemporaryMarker) return "";
    const std::string_view suffix = candidate.substr(marker + kTemporaryMarker.size());
    if (suffix.find_first_not_of(std::string_view(kSuffixLetters)) != std::string_view::npos) return "";
    return std::string(candidate.substr(1, marker - 1));
}

bool isTemporaryVersionOf(std::string_view candidate, std::string_view target) {
    return !target.empty() && temporaryVersionTarget(candidate) == target;
}

ReplacingFile::ReplacingFile(FileSystem& files, std::string_view target)
    : files_(files), shownName_(target) {
    if (status_ = replacedFile(files_, shownName_, target_, keptPermissions_); !status_.ok()) {
        status_ = named(status_);
        return;
    }
    for (int attempt = 0; attempt < 100 && !file_.isOpen(); ++attempt) {
        temporary_ = temporaryNameFor(target_);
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
    return Status::failure(failure.errorNumber(), "write", shownName_, failure.reason());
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
    // The new version takes the old file's owner, attributes and access
    // control list, once written (a write by a user's run would clear set-id
    // bits and file capabilities). One that cannot have them is not put in
    // its place: it could give wider access than the old file did.
    if (keptPermissions_ && status_.ok()) {
        if (Status kept = files_.keepAccess(file_, target_); !kept.ok()) status_ = named(kept);
    }
    // And its permissions, after the owner, whose change clears the set-id
    // bits. A file system that keeps none (FAT) refuses; the new version
    // then has what every file there has, and its bytes matter more than
    // bits the folder cannot hold.
    if (keptPermissions_) (void)files_.setPermissions(file_, *keptPermissions_);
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
    (void)file_.close();  // its bytes are thrown away: how the close went is of no use
    if (!temporary_.empty()) (void)files_.remove(temporary_);
    temporary_.clear();
}

}  // namespace norvel
