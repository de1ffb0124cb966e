// A FileSystem for tests that passes every call to the system's files and
// fails the k-th call of one kind with a chosen error number, as a full disk
// or a denied permission would. It counts the calls of every kind.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace norvel::testing {

class FaultyFiles : public FileSystem {
public:
    FaultyFiles() = default;
    // Fails the k-th call (1-based) of the kind, and only that one.
    FaultyFiles(FileCall kind, long k, int errorNumber)
        : kind_(kind), failAt_(k), errorNumber_(errorNumber) {}

    Status open(std::string_view name, FileHandle& file) override;
    Status read(FileHandle& file, char* buffer, std::size_t n, std::size_t& got) override;
    Status lookup(std::string_view name, FileInfo& info) override;
    Status list(std::string_view folder, std::vector<std::string>& names) override;
    Status lockFolder(std::string_view folder, FileHandle& lock) override;
    Status syncFolder(std::string_view folder) override;
    Status create(std::string_view name, bool exclusive, FileHandle& file) override;
    Status write(FileHandle& file, std::string_view bytes) override;
    Status flush(FileHandle& file) override;
    Status rename(std::string_view from, std::string_view to) override;
    Status remove(std::string_view name) override;

    // Calls of the kind so far, the failed one included.
    long calls(FileCall kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    bool failed() const { return failed_; }
    // The file named in the failed call.
    const std::string& failedSubject() const { return failedSubject_; }

private:
    // Counts the call; true when it is the one to fail.
    bool fails(FileCall kind, std::string_view subject);

    FileCall kind_ = FileCall::Open;
    long failAt_ = 0;  // 0: none fails
    int errorNumber_ = 0;
    bool failed_ = false;
    std::string failedSubject_;
    std::array<long, kFileCallKinds> counts_{};
};

}  // namespace norvel::testing
