// Plain file calls, all through a FileSystem. Bytes pass unchanged both
// ways; nothing is translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/status.h"

namespace norvel {

// A regular file (or anything but a folder) of that name can be looked at.
bool fileExists(std::string_view name);
// The end of a message on a file that could not be written: that an earlier
// file of that name stays as it was, when there is one; otherwise empty.
std::string_view whatStays(std::string_view name);
// For reading; a file that cannot be opened gives a handle that reads
// nothing, and the status says why.
Status openFile(FileSystem& files, std::string_view name, FileHandle& file);
FileHandle openFile(FileSystem& files, std::string_view name);
// Creates the file, or truncates an existing one, for writing.
FileHandle createFile(FileSystem& files, std::string_view name);
// Reads up to n bytes into the buffer; gives their number (0 at the end or
// on failure).
std::size_t readFile(FileHandle& handle, char* buffer, std::size_t n);
// Writes every byte, or fails.
Status writeFile(FileSystem& files, FileHandle& handle, std::string_view bytes);
// Writes the first n bytes (all of them when n is larger); nothing when n
// is 0 or less.
Status writeFile(FileSystem& files, FileHandle& handle, std::string_view bytes, long n);
void closeFile(FileHandle& handle);
// Deletes the file; a missing file is no error.
Status eraseFile(FileSystem& files, std::string_view name);

// Empty when the file cannot be looked at or is no regular file.
std::optional<FileIdentity> fileIdentity(std::string_view name);

// Reads a whole file.
Status readWholeFile(FileSystem& files, std::string_view name, std::string& contents);
// Why a file could not be read, for a message: "no such file" when it is
// missing, otherwise the system's reason.
std::string readFailureText(const Status& read);

// Asks for large memory pages under a buffer of many megabytes that is about
// to be filled (a table's records): far fewer page faults, and no more
// memory, as only the whole large pages inside it are affected. A hint only.
void adviseLargePages(std::string& buffer);
// Replaces the file by the bytes: written to a temporary file beside it and
// renamed over it, so that the old file is never left half-written.
Status replaceFile(FileSystem& files, std::string_view name, std::string_view bytes);

// Hands out a file's bytes in the small blocks a copy works in, reading the
// file itself in large pieces: one system call per 64 KiB, not per block.
// read() gives what readFile would give for the same request.
class BufferedReader {
public:
    explicit BufferedReader(FileHandle& handle) : handle_(handle) {}
    std::size_t read(char* buffer, std::size_t n);

private:
    static constexpr std::size_t kChunk = 65536;
    FileHandle& handle_;
    std::string chunk_;
    std::size_t next_ = 0;
    bool ended_ = false;
};

// The marker between a file's name and the random part of the name of its
// temporary version: "NAME.new-" followed by kTemporarySuffixLength letters
// or digits.
inline constexpr std::string_view kTemporaryMarker = ".new-";
inline constexpr std::size_t kTemporarySuffixLength = 8;
// Whether `candidate` is the name of a temporary version of `target`.
bool isTemporaryVersionOf(std::string_view candidate, std::string_view target);

// A new version of a file, written piece by piece under a temporary name in
// the same folder and put in the file's place by commit(), which keeps the
// old file's permissions. Until then the old file stays as it was; a
// version never committed is removed. A target that is a symbolic link has
// the file it leads to replaced, the link stays.
class ReplacingFile {
public:
    // What commit() waits for before the rename. A working file that the run
    // reads back and makes anew in every run needs no wait for the disk: a
    // killed process still leaves the old file or the whole new one.
    enum class Commit { Flushed, Unflushed };

    ReplacingFile(FileSystem& files, std::string_view target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the temporary file could not be created.
    bool isOpen() const { return file_.isOpen(); }
    // A failed write is remembered: commit() then keeps the old file.
    // Small pieces are gathered and written in large ones.
    void write(std::string_view bytes);
    // Writes what is gathered, for a reader of the temporary file.
    void writeGathered();
    // The name the new version is written under until commit(); empty when
    // it could not be created.
    const std::string& temporaryName() const { return temporary_; }
    // Writes what is gathered and asks the disk to start on the whole file,
    // for a commit() that comes later: the file keeps no buffer meanwhile.
    void finishWriting();
    // Ok when every byte was written (Flushed: and reached the disk) and the
    // file took the target's place; otherwise the target is left untouched and the status names the
    // target, what failed and why.
    Status commit(Commit commit = Commit::Flushed);
    // Drops the new version: the old file stays as it was.
    void discard();
    // The first failure so far.
    const Status& status() const { return status_; }

private:
    static constexpr std::size_t kChunk = 65536;
    static constexpr std::size_t kFlushStart = 8 * 1024 * 1024;
    void writePending();
    void writeThrough(std::string_view bytes);
    Status named(const Status& failure) const;
    FileSystem& files_;
    std::string pending_;
    std::string shownName_;  // as the caller named the target
    std::string target_;     // the file that is replaced
    std::string temporary_;
    FileHandle file_;
    Status status_;
    std::size_t unflushed_ = 0;  // bytes written since the disk was last asked to start
};

}  // namespace norvel
