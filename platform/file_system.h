// The seam for file calls: every file the run opens, reads, looks at,
// creates, writes, flushes, renames or removes, and every folder it lists,
// locks or syncs, goes through one FileSystem. Production uses
// systemFiles(), which calls the operating system; tests put in one that
// fails a chosen call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
enum class FileCall {
    Open, Create, Write, Flush, Rename, Remove, Read, Lookup, List, Lock, SyncFolder, Permissions, KeepAccess
};
inline constexpr std::size_t kFileCallKinds = 13;

// What a name in the folder is.
enum class FileKind { Regular, Folder, Pipe, CharacterDevice, BlockDevice, Socket, Other };
// "a named pipe", "a folder", ... for a message.
std::string_view kindText(FileKind kind);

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

// A name looked at: what it is (a link is followed), whether the name itself
// is a symbolic link, its identity and permission bits, and whether the run
// may write it.
struct FileInfo {
    FileKind kind = FileKind::Other;
    bool isLink = false;
    // For a link: the path of the file it finally leads to, every link on
    // the way followed and none left in it; built from the link texts, so
    // relative to the working folder when the name and every text on the
    // way are relative, absolute when one is. Set too when that file is not
    // there but its folder is (where a new file of the name would be made);
    // empty otherwise.
    std::string linkTarget;
    FileIdentity identity;
    unsigned permissions = 0;  // the mode's low 12 bits
    // Whether the run may put a new version in the file's place by a
    // rename: the system lets it write the file and its folder, the file is
    // not marked read-only (no write permission for anybody, which even an
    // administrator's run respects), and in a folder shared by several users
    // (sticky) the file or the folder is the running user's, or the user
    // has the privilege that overrides that.
    bool writable = false;
    // Why not, in words, when it is not one the system's own reason tells
    // ("the file is marked read-only"); empty otherwise.
    std::string_view whyNotWritable;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // For reading, without waiting for a writer (a named pipe): only a
    // regular file (or a link to one) opens; anything else fails with what
    // it is as the reason.
    virtual Status open(std::string_view name, FileHandle& file) = 0;
    // Up to n bytes into the buffer: fewer only at the end of the file; `got`
    // is 0 at the end. A failure is never an end.
    virtual Status read(FileHandle& file, char* buffer, std::size_t n, std::size_t& got) = 0;
    // What the name is; a missing name fails with ENOENT. A name that is a
    // symbolic link has isLink set even when what it leads to cannot be
    // looked at (a link to nothing, a loop). Links are followed under the
    // rule the system keeps for folders shared by several users (sticky and
    // writable by all): a link there is followed only when its owner is the
    // running user or the folder's owner. Any other fails with EACCES and
    // says which link it is; the run never goes around that rule by reading
    // links itself. open() follows a link under the same rule.
    virtual Status lookup(std::string_view name, FileInfo& info) = 0;
    // The names in the folder, "." and ".." left out, in no set order.
    virtual Status list(std::string_view folder, std::vector<std::string>& names) = 0;
    // An exclusive lock on the folder, held while `lock` is open and given
    // back by the system when the process ends, however it ends. Fails at
    // once with EWOULDBLOCK when another holds it. A folder that cannot be
    // opened fails with the action "open"; a lock refused, with "lock".
    virtual Status lockFolder(std::string_view folder, FileHandle& lock) = 0;
    // Until the folder's entries (names made, renamed or removed) are on
    // the disk.
    virtual Status syncFolder(std::string_view folder) = 0;
    // For writing: `exclusive` fails when the name exists (EEXIST), otherwise
    // an existing file is truncated.
    virtual Status create(std::string_view name, bool exclusive, FileHandle& file) = 0;
    // Every byte, or a failure.
    virtual Status write(FileHandle& file, std::string_view bytes) = 0;
    // Until what was written is on the disk.
    virtual Status flush(FileHandle& file) = 0;
    // Sets the permission bits (the mode's low 12 bits) of an open file.
    virtual Status setPermissions(FileHandle& file, unsigned permissions) = 0;
    // Gives a new version of a file, open for writing and written, what the
    // earlier file `from` has besides its bytes and permission bits: its
    // owner and group where the system lets the run set them (an
    // administrator's run both, a user's run the group when the user
    // belongs to it; otherwise they stay the user's), its extended
    // attributes and its access control list. Fails when the list, or an
    // attribute of the user namespace, cannot be given: the version must
    // then not take the earlier file's place, as it could give wider access
    // than the earlier file did. Attributes of other namespaces that the
    // system does not let the run set are left out. The permission bits are
    // set after it, as a change of owner clears the set-id bits.
    virtual Status keepAccess(FileHandle& file, std::string_view from) = 0;
    // A hint: the disk may start taking what was written so far, so that a
    // later flush() of a large file has less left to wait for. It promises
    // nothing; flush() still does.
    virtual void startFlush(FileHandle& file) { (void)file; }
    // Puts `from` in the place of `to`, replacing it.
    virtual Status rename(std::string_view from, std::string_view to) = 0;
    // A missing file is no error.
    virtual Status remove(std::string_view name) = 0;
};

// A path taken apart into the folder that holds the file and the file's
// name there: "out/a.txt" gives "out" and "a.txt", a bare name "." and the
// name, "/a.txt" "/" and "a.txt".
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts splitPath(std::string_view path);

// A path as a message shows it, so that a person finds the file: a
// relative one from the working folder's absolute path, made lexically
// normal; as it is when the system cannot tell that path (a folder removed
// under the run, or one nested deeper than the system's path limit). For
// messages only: the file calls take the relative name.
std::string shownPath(std::string_view path);

// The operating system's files. It holds no state.
FileSystem& systemFiles();

}  // namespace norvel
