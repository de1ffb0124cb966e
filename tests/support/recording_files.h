// A FileSystem for tests that passes every call to the system's files and
// records the names of the files made: every name created and every name
// renamed to, a temporary version ("NAME.new-" and eight letters or digits)
// taken for the file it replaces.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace norvel::testing {

class RecordingFiles : public FileSystem {
public:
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
    void startFlush(FileHandle& file) override;
    Status rename(std::string_view from, std::string_view to) override;
    Status remove(std::string_view name) override;

    // The names of the files created or renamed to, as their final names.
    const std::set<std::string>& written() const { return written_; }

private:
    void record(std::string_view name);
    std::set<std::string> written_;
};

}  // namespace norvel::testing
