// The seam for file calls: every file the run opens, creates, writes,
// flushes, renames or removes goes through one FileSystem. Production uses
// systemFiles(), which calls the operating system; tests put in one that
// fails a chosen call.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace norvel {

// An open file. A handle that could not be opened is still usable: every
// read brings nothing and every write fails.
class FileHandle {
public:
    FileHandle() = default;
    FileHandle(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The name it was opened by, for reports.
    const std::string& name() const { return name_; }
    // A failure when the system reported an error at closing (data that may
    // not have reached the file).
    Status close();

private:
    int fd_ = -1;
    std::string name_;
};

// The kinds of call, as a test double counts them.
enum class FileCall { Open, Create, Write, Flush, Rename, Remove };

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // For reading.
    virtual Status open(std::string_view name, FileHandle& file) = 0;
    // For writing: `exclusive` fails when the name exists (EEXIST), otherwise
    // an existing file is truncated.
    virtual Status create(std::string_view name, bool exclusive, FileHandle& file) = 0;
    // Every byte, or a failure.
    virtual Status write(FileHandle& file, std::string_view bytes) = 0;
    // Until what was written is on the disk.
    virtual Status flush(FileHandle& file) = 0;
    // A hint: the disk may start taking what was written so far, so that a
    // later flush() of a large file has less left to wait for. It promises
    // nothing; flush() still does.
    virtual void startFlush(FileHandle& file) { (void)file; }
    // Puts `from` in the place of `to`, replacing it.
    virtual Status rename(std::string_view from, std::string_view to) = 0;
    // A missing file is no error.
    virtual Status remove(std::string_view name) = 0;
};

// The operating system's files. It holds no state.
FileSystem& systemFiles();

}  // namespace norvel
