/*
 * Passes each FileSystem call on to the wrapped one unchanged and hands back its status; rename
 * alone adds work. After a rename that succeeds it takes the folder part of the new name and
 * appends it to folders_ unless it is already there, so renamedInto() lists each folder once, in
 * the order of its first rename. A failed rename, and every other call, leaves folders_ as it was.
 */
#include "platform/rename_noting_files.h"

#include <algorithm>

namespace norvel {

Status RenameNotingFiles::open(std::string_view name, FileHandle& file) { return files_.open(name, file); }

Status RenameNotingFiles::read(FileHandle& file, char* buffer, std::size_t n, std::size_t& got) {
    return files_.read(file, buffer, n, got);
}

Status RenameNotingFiles::lookup(std::string_view name, FileInfo& info) { return files_.lookup(name, info); }

Status RenameNotingFiles::list(std::string_view folder, std::vector<std::string>& names) {
    return files_.list(folder, names);
}

Status RenameNotingFiles::lockFolder(std::string_view folder, FileHandle& lock) {
    return files_.lockFolder(folder, lock);
}

Status RenameNotingFiles::syncFolder(std::string_view folder) { return files_.syncFolder(folder); }

Status RenameNotingFiles::create(std::string_view name, bool exclusive, FileHandle& file) {
    return files_.create(name, exclusive, file);
}

Status RenameNotingFiles::write(FileHandle& file, std::string_view bytes) { return files_.write(file, bytes); }

Status RenameNotingFiles::flush(FileHandle& file) { return files_.flush(file); }

Status RenameNotingFiles::setPermissions(FileHandle& file, unsigned permissions) {
    return files_.setPermissions(file, permissions);
}

Status RenameNotingFiles::keepAccess(FileHandle& file, std::string_view from) {
    return files_.keepAccess(file, from);
}

void RenameNotingFiles::startFlush(FileHandle& file) { files_.startFlush(file); }

// A run renames a few dozen files into one or two folders: a short list
// searched from the start is all it needs.
Status RenameNotingFiles::rename(std::string_view from, std::string_view to) {
    Status renamed = files_.rename(from, to);
    if (renamed.ok()) {
        // Only a successful rename is noted, so a run whose renames all failed has no folder to
        // sync.
        std::string folder = splitPath(to).folder;
        // The search keeps the first-rename order: renaming a.tmp to data/a.dbf and then b.tmp to
        // data/b.dbf notes "data" once.
        if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
            folders_.push_back(std::move(folder));
        }
    }
    // The wrapped call's status comes back as it was, so a caller sees the same outcome as without
    // this wrapper.
    return renamed;
}

Status RenameNotingFiles::remove(std::string_view name) { return files_.remove(name); }

}  // namespace norvel
