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

// Whether the name is there as anything but a folder (a link is followed):
// a missing name gives false; a name that cannot be looked at is a
// failure, as neither answer would be known to be true.
Status fileExists(FileSystem& files, std::string_view name, bool& exists);
// The end of a message on a file that could not be written: that an earlier
// file of that name stays as it was, when there is one (a regular file);
// otherwise (and when the name cannot be looked at, which leaves it
// unknown) empty.
std::string_view whatStays(FileSystem& files, std::string_view name);
// For reading; a file that cannot be opened gives a handle that reads
// nothing, and the status says why.
Status openFile(FileSystem& files, std::string_view name, FileHandle& file);
// Reads up to n bytes into the buffer and gives their number in `got`:
// fewer only at the end of the file, 0 after it. A handle that could not
// be opened reads nothing. A failed read is a failure, never an end.
Status readFile(FileSystem& files, FileHandle& handle, char* buffer, std::size_t n, std::size_t& got);
// Deletes the regular file the name stands for: for a symbolic link, the
// file it leads to, and the link stays (as a replacement leaves it). A
// missing file is no error; anything else (a device, a named pipe, a
// folder) is left as it is.
Status eraseFile(FileSystem& files, std::string_view name);
// Whether a ReplacingFile could put a new version in the name's place: the
// failure it would meet at once (a name that leads to no regular file, a
// link not followed, a link into a folder that is not there), else ok.
Status checkReplaceable(FileSystem& files, std::string_view name);

// The identity of a regular file. Empty when the name is no regular file or
// cannot be looked at: the identity only lets a table read before be taken
// again unread, and an unknown one has it read anew.
std::optional<FileIdentity> fileIdentity(FileSystem& files, std::string_view name);

// Reads a whole file. A failure is the open's (action "open") or a read's
// (action "read").
Status readWholeFile(FileSystem& files, std::string_view name, std::string& contents);
// Why a file could not be read, for a message: "no such file" when it is
// missing, otherwise the system's reason.
std::string readFailureText(const Status& read);
// The message for a file that readWholeFile could not read: a read that
// failed once the file was open is "cannot read \"NAME\": ..."; any other
// failure is "cannot open KIND \"NAME\": " and readFailureText.
std::string unreadFileText(std::string_view kind, std::string_view name, const Status& read);

// Asks for large memory pages under a buffer of many megabytes that is about
// to be filled (a table's records): far fewer page faults, and no more
// memory, as only the whole large pages inside it are affected. A hint only.
void adviseLargePages(std::string& buffer);
// Replaces the file by the bytes: written to a temporary file beside it and
// renamed over it, so that the old file is never left half-written.
Status replaceFile(FileSystem& files, std::string_view name, std::string_view bytes);

// Hands out a file's bytes in the small blocks a copy works in, reading the
// file itself in large pieces: one file call per 64 KiB, not per block.
// read() gives what readFile would give for the same request; after a
// failed read it fails again.
class BufferedReader {
public:
    BufferedReader(FileSystem& files, FileHandle& handle) : files_(files), handle_(handle) {}
    Status read(char* buffer, std::size_t n, std::size_t& got);

private:
    static constexpr std::size_t kChunk = 65536;
    FileSystem& files_;
    FileHandle& handle_;
    Status failed_;
    std::string chunk_;
    std::size_t next_ = 0;
    bool ended_ = false;
};

// The name of a temporary version of a file: ".NAME.norvel-" and ten
// letters or digits, beside the file. Leading with a dot and carrying the
// program's name, it is no name a person gives a copy by hand, so that the
// run may remove what an interrupted run left without touching the user's
// files.
inline constexpr std::string_view kTemporaryMarker = ".norvel-";
inline constexpr std::size_t kTemporarySuffixLength = 10;
// Whether `candidate` is the name of a temporary version of `target` (both
// names within one folder).
bool isTemporaryVersionOf(std::string_view candidate, std::string_view target);
// The name whose temporary version `candidate` is; empty when it is none.
std::string temporaryVersionTarget(std::string_view candidate);

// A new version of a file, written piece by piece under a temporary name in
// the same folder and put in the file's place by commit(), which keeps the
// old file's permissions, owner and group (where the system lets the run set
// them), extended attributes and access control list; a version that cannot
// be given the list is not put in place. Until then the old file stays as it
// was; a version never committed is removed. A target that is a symbolic
// link has the file it leads to replaced, the link stays. Only a regular
// file (or a name not there yet) is ever replaced: a device, a named pipe, a
// socket or a folder, named or led to, is left as it is, not opened, and the
// version fails at once saying what it is; so does a target that cannot be
// looked at (not knowing whether it is a link, nor its permissions).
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
    // The old file's permissions, taken at the start, for the new version.
    std::optional<unsigned> keptPermissions_;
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
