// Plain file calls. Bytes pass unchanged both ways; nothing is translated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvel {

// A handle from openFile or createFile. A handle that could not be opened
// is still usable: every read brings nothing and every write is dropped.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

private:
    int fd_ = -1;
};

bool fileExists(std::string_view name);
// For reading; a missing or unreadable file gives a handle that reads nothing.
FileHandle openFile(std::string_view name);
// Creates the file, or truncates an existing one, for writing.
FileHandle createFile(std::string_view name);
// Reads up to n bytes into the buffer; gives their number (0 at the end or
// on failure).
std::size_t readFile(FileHandle& handle, char* buffer, std::size_t n);
// Writes the bytes; gives false when they could not all be written (the
// copies ignore it, the capture file remembers it).
bool writeFile(FileHandle& handle, std::string_view bytes);
// Writes the first n bytes (all of them when n is larger); nothing when n
// is 0 or less.
void writeFile(FileHandle& handle, std::string_view bytes, long n);
void closeFile(FileHandle& handle);
// Deletes the file; a missing file is no error.
void eraseFile(std::string_view name);

// What tells one state of a file from another: the same identity means
// the same file, unchanged (any write changes the change time).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};
// Empty when the file cannot be looked at or is no regular file.
std::optional<FileIdentity> fileIdentity(std::string_view name);

// Reads a whole file; false when it cannot be read.
bool readWholeFile(std::string_view name, std::string& contents);
// Replaces the file by the bytes: written to a temporary file beside it and
// renamed over it, so that the old file is never left half-written.
bool replaceFile(std::string_view name, std::string_view bytes);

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

// A new version of a file, written piece by piece under a temporary name in
// the same folder and put in the file's place by commit(), which keeps the
// old file's permissions. Until then the old file stays as it was; a
// version never committed is removed.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string_view target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the temporary file could not be created.
    bool isOpen() const { return fd_ >= 0; }
    // A failed write is remembered: commit() then keeps the old file.
    // Small pieces are gathered and written in large ones.
    void write(std::string_view bytes);
    // True when every byte reached the disk and the file took the target's
    // place; otherwise the target is left untouched.
    bool commit();

private:
    static constexpr std::size_t kChunk = 65536;
    void writePending();
    void discard();
    std::string pending_;
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool failed_ = false;
};

}  // namespace norvel
