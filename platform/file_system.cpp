// The file calls of the operating system, on POSIX file descriptors; the
// access control lists and extended attributes through libacl and libattr.
#include "platform/file_system.h"

#include <acl/libacl.h>
#include <algorithm>
#include <attr/libattr.h>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <linux/capability.h>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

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
        case FileKind::CharacterDevice: return "a character device";
        case FileKind::BlockDevice: return "a block device";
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
    if (S_ISCHR(mode)) return FileKind::CharacterDevice;
    if (S_ISBLK(mode)) return FileKind::BlockDevice;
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

// Whether the process may replace other users' files in a shared folder
// (CAP_FOWNER), as an administrator may.
bool overridesFileOwners() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// The system's rule for folders that several users share (sticky and
// writable by all, such as /tmp): a link there is followed only when its
// owner is the one who follows it or the folder's owner, so that nobody can
// lead another user's program to a file of that user's.
bool mayFollow(const struct stat& link, const struct stat& folder) {
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// A part's path within a folder walked to: "." is the working folder, "/"
// the root.
std::string inFolder(const std::string& folder, const std::string& part) {
    if (folder == ".") return part;
    if (folder == "/") return "/" + part;
    return folder + "/" + part;
}

// The folder that holds a folder walked to. The walk holds no link, so the
// name's last part may simply go; above the working folder is "..", above
// that "../..", and the root is its own.
std::string folderAbove(const std::string& folder) {
    if (folder == "/") return folder;
    if (folder == ".") return "..";
    if (folder == ".." || folder.ends_with("/..")) return folder + "/..";
    return splitPath(folder).folder;
}

// Where a path leads, every link on the way followed one by one as the
// system follows them when it opens the path, each under mayFollow(). The
// result holds no link; it is relative to the working folder when the name
// and every link text on the way are relative, and absolute from the last
// absolute link text on, so that a file in the working folder is always
// reached through the folder the run works in, wherever that is moved, and
// by no path longer than the names given. A last part that is not there
// still gives where it would be (`target`), with ENOENT; a link refused
// gives EACCES and names it.
Status followLinks(const std::string& name, std::string& target) {
    target.clear();
    std::string current = !name.empty() && name[0] == '/' ? "/" : ".";
    std::vector<std::string> parts;  // what is left to walk, the next part last
    const auto pushPath = [&parts](const std::string& path) {
        std::vector<std::string> split;
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            if (end > start) split.emplace_back(path, start, end - start);
            start = end + 1;
        }
        parts.insert(parts.end(), split.rbegin(), split.rend());
    };
    pushPath(name);
    int linksFollowed = 0;
    constexpr int kMostLinks = 40;  // as the system allows
    while (!parts.empty()) {
        const std::string part = std::move(parts.back());
        parts.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            current = folderAbove(current);
            continue;
        }
        const std::string next = inFolder(current, part);
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            const int reason = errno;
            if (reason == ENOENT && parts.empty()) target = next;
            return Status::failure(reason, "look at", name);
        }
        if (S_ISLNK(info.st_mode)) {
            if (++linksFollowed > kMostLinks) return Status::failure(ELOOP, "look at", name);
            struct stat folder {};
            if (::stat(current.c_str(), &folder) != 0) return Status::failure(errno, "look at", name);
            if (!mayFollow(info, folder)) {
                return Status::failure(EACCES, "look at", name,
                                       "the symbolic link \"" + shownPath(next) +
                                           "\" lies in a folder shared by several users and belongs to "
                                           "another user, so it is not followed");
            }
            // Some file systems give no size for a link: the room grows
            // until the whole text fits.
            std::string leadsTo(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
            ssize_t length = 0;
            while ((length = ::readlink(next.c_str(), leadsTo.data(), leadsTo.size())) >= 0 &&
                   static_cast<std::size_t>(length) == leadsTo.size()) {
                leadsTo.resize(leadsTo.size() * 2);
            }
            if (length < 0) return Status::failure(errno, "look at", name);
            leadsTo.resize(static_cast<std::size_t>(length));
            if (!leadsTo.empty() && leadsTo[0] == '/') current = "/";
            pushPath(leadsTo);
            continue;
        }
        if (!parts.empty() && !S_ISDIR(info.st_mode)) return Status::failure(ENOTDIR, "look at", name);
        current = next;
    }
    target = current;
    return {};
}

// Whether a new version of the file may take its place by a rename, and if
// not, why in words (empty when the system's "permission denied" says it).
bool mayReplace(const std::string& file, const struct stat& info, std::string_view& why) {
    why = {};
    if ((info.st_mode & 0222) == 0) {
        why = "the file is marked read-only";
        return false;
    }
    if (::access(file.c_str(), W_OK) != 0) {
        if (errno == EROFS) why = "the file system is mounted read-only";
        return false;
    }
    const std::string folderPath = splitPath(file).folder;
    struct stat folder {};
    if (::stat(folderPath.c_str(), &folder) != 0 || ::access(folderPath.c_str(), W_OK | X_OK) != 0) {
        why = "its folder may not be written";
        return false;
    }
    const bool sticky = (folder.st_mode & S_ISVTX) != 0;
    const uid_t user = ::geteuid();
    if (sticky && info.st_uid != user && folder.st_uid != user && !overridesFileOwners()) {
        why = "it lies in a folder shared by several users and belongs to another user; only its owner "
              "or the folder's owner may replace it there";
        return false;
    }
    return true;
}

// A folder opened for a lock or a sync.
int openFolder(const std::string& folder) { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

class SystemFiles : public FileSystem {
public:
    // O_NONBLOCK: opening a named pipe must not wait for a writer; the
    // check after it refuses the pipe anyway. Reads of a regular file do
    // not block whatever the flag says.
    // A name that is a link is opened where it leads, followed under the
    // rule for shared folders as lookup() follows it.
    Status open(std::string_view name, FileHandle& file) override {
        const std::string path(name);
        file = FileHandle(-1, path);
        std::string opened = path;
        if (struct stat link {}; ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            if (Status followed = followLinks(path, opened); !followed.ok()) {
                return Status::failure(followed.errorNumber(), "open", name, followed.reason());
            }
        }
        const int fd = ::open(opened.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
        std::string file = path;
        if (S_ISLNK(link.st_mode)) {
            info.isLink = true;
            if (Status followed = followLinks(path, info.linkTarget); !followed.ok()) return followed;
            if (::stat(info.linkTarget.c_str(), &target) != 0) return Status::failure(errno, "look at", name);
            file = info.linkTarget;
        }
        info.kind = kindOf(target.st_mode);
        info.identity = identityOf(target);
        info.permissions = static_cast<unsigned>(target.st_mode & 07777);
        info.writable = mayReplace(file, target, info.whyNotWritable);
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
        // A folder that cannot be opened (one that may be searched but not
        // listed) is told from a lock the file system refuses.
        if (fd < 0) return Status::failure(errno, "open", folder);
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

    Status keepAccess(FileHandle& file, std::string_view from) override;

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

// The system's text for an error number, as a Status words it.
std::string systemReason(int errorNumber) { return Status::failure(errorNumber, "", "").reason(); }

// What the new version of `from` could not be given, and the system's reason.
Status notKept(int errorNumber, std::string_view from, const std::string& what) {
    return Status::failure(errorNumber, "keep the access rules of", from,
                           "the new version cannot be given " + what + ": " + systemReason(errorNumber));
}

// The earlier file's owner and group, where the system lets the run set
// them: an administrator's run both; a user's run a group the user belongs
// to. Any other (EPERM; EINVAL for an id the process's user namespace cannot
// show) stays the user's, as a file the user makes is.
Status keepOwner(int fd, const struct stat& earlier, const struct stat& now, std::string_view from) {
    if (now.st_uid == earlier.st_uid && now.st_gid == earlier.st_gid) return {};
    const auto notAllowed = [](int reason) { return reason == EPERM || reason == EINVAL; };
    if (::fchown(fd, earlier.st_uid, earlier.st_gid) == 0) return {};
    if (!notAllowed(errno)) return notKept(errno, from, "its owner");
    if (::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) == 0) return {};
    if (!notAllowed(errno)) return notKept(errno, from, "its group");
    return {};
}

// A value the system hands out whole into a buffer of the caller's size
// (an attribute, the list of attribute names): its size asked first, and
// asked again when it grew meanwhile (ERANGE). False, with errno, when it
// cannot be read.
template <typename Call>
bool readSized(Call call, std::string& value) {
    for (;;) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        if (size == 0) return true;
        const ssize_t got = call(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

// The earlier file's extended attributes, but for the access control lists
// (kept by keepAccessList) and those the system's own list says are not to
// be copied (/etc/xattr.conf, as GNU tools read it). One of the user
// namespace must be kept, unless the file system has none. One of another
// namespace (trusted., security.) that the system does not let the run
// read or set is left out.
Status keepAttributes(int fd, const std::string& from) {
    std::string names;
    if (!readSized([&from](char* into, std::size_t n) { return ::listxattr(from.c_str(), into, n); }, names)) {
        return errno == ENOTSUP ? Status() : notKept(errno, from, "its extended attributes");
    }
    std::string value;
    for (std::size_t start = 0; start < names.size();) {
        const std::size_t end = std::min(names.find('\0', start), names.size());
        const std::string name = names.substr(start, end - start);
        start = end + 1;
        if (name.empty() || ::attr_copy_check_permissions(name.c_str(), nullptr) == 0) continue;
        const bool user = name.starts_with("user.");
        const auto leftOut = [user](int reason) {
            return reason == ENOTSUP || (!user && (reason == EPERM || reason == EACCES));
        };
        const auto readValue = [&from, &name](char* into, std::size_t n) {
            return ::getxattr(from.c_str(), name.c_str(), into, n);
        };
        if (!readSized(readValue, value)) {
            if (errno == ENODATA || leftOut(errno)) continue;  // ENODATA: removed meanwhile
            return notKept(errno, from, "its attribute \"" + name + "\"");
        }
        if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0 && !leftOut(errno)) {
            return notKept(errno, from, "its attribute \"" + name + "\"");
        }
    }
    return {};
}

// The earlier file's access control list, whole: named users and groups,
// the owning group's entry and the mask. A file that has none beyond its
// permission bits needs nothing more, as they are set after, unless the
// new file took a list from its folder's default, which then goes. A file
// system that keeps no lists has the permission bits only. A list that
// cannot be set fails, unless the permission bits say all that it says.
Status keepAccessList(int fd, const std::string& from) {
    const std::unique_ptr<std::remove_pointer_t<acl_t>, int (*)(void*)> list(
        ::acl_get_file(from.c_str(), ACL_TYPE_ACCESS), ::acl_free);
    if (!list) {
        return errno == ENOTSUP || errno == ENOSYS ? Status() : notKept(errno, from, "its access control list");
    }
    const bool bitsSayAll = ::acl_equiv_mode(list.get(), nullptr) == 0;
    if (bitsSayAll && ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) < 0 && errno == ENODATA) return {};
    if (::acl_set_fd(fd, list.get()) == 0) return {};
    const int reason = errno;
    if ((reason == ENOTSUP || reason == ENOSYS) && bitsSayAll) return {};
    return notKept(reason, from, "its access control list");
}

// The owner first: a change of owner clears the set-id bits and would drop
// some attributes (security.capability); the list last, over whatever the
// new file took from its folder. What the new file has already is not set
// again: a file with no attributes and no list beyond its permission bits,
// of the running user, costs only calls that look.
Status SystemFiles::keepAccess(FileHandle& file, std::string_view from) {
    if (!file.isOpen()) return Status::failure(EBADF, "keep the access rules of", from);
    const std::string path(from);
    struct stat earlier {};
    if (::stat(path.c_str(), &earlier) != 0) {
        // Gone meanwhile: nothing to keep, as for a new file.
        return errno == ENOENT ? Status() : Status::failure(errno, "look at", from);
    }
    struct stat now {};
    if (::fstat(file.fd(), &now) != 0) return Status::failure(errno, "look at", file.name());
    if (Status owner = keepOwner(file.fd(), earlier, now, from); !owner.ok()) return owner;
    if (Status attributes = keepAttributes(file.fd(), path); !attributes.ok()) return attributes;
    return keepAccessList(file.fd(), path);
}

}  // namespace

PathParts splitPath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {".", std::string(path)};
    return {slash == 0 ? std::string("/") : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

std::string shownPath(std::string_view path) {
    if (path.starts_with('/')) return std::string(path);
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) return std::string(path);
    std::string shown = (std::filesystem::path(here) / path).lexically_normal().string();
    std::free(here);
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();  // "/work/." is "/work"
    return shown;
}

FileSystem& systemFiles() {
    static SystemFiles files;
    return files;
}

}  // namespace norvel
