// A FileSystem that passes every call on to another one and notes the
// folders into which a file was renamed: the folders whose entries a run
// changed and must sync at its end. A run that renamed nothing syncs none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace norvel {

class RenameNotingFiles : public FileSystem {
public:
    explicit RenameNotingFiles(FileSystem& files) : files_(files) {}

    Status open(std::string_view name, FileHandle& file) override;
    Status read(FileHandle& file, char* buffer, std::size_t n, std::size_t& got) override;
    Status lookup(std::string_view name, FileInfo& info) override;
    Status list(std::string_view folder, std::vector<std::string>& names) override;
    Status lockFolder(std::string_view folder, FileHandle& lock) override;
    Status syncFolder(std::string_view folder) override;
    Status create(std::string_view name, bool exclusive, FileHandle& file) override;
    Status write(FileHandle& file, std::string_view bytes) override;
    Status flush(FileHandle& file) override;
    Status setPermissions(FileHandle& file, unsigned permissions) override;
    Status keepAccess(FileHandle& file, std::string_view from) override;
    void startFlush(FileHandle& file) override;
    // Notes the folder of `to` when the rename succeeds.
    Status rename(std::string_view from, std::string_view to) override;
    Status remove(std::string_view name) override;

    // The folders renamed into so far, each once, in the order of their
    // first rename: the part of the new name before its last "/" ("/" for
    // a name in the root), "." for a name without one.
    const std::vector<std::string>& renamedInto() const { return folders_; }

private:
    FileSystem& files_;
    std::vector<std::string> folders_;
};

}  // namespace norvel
