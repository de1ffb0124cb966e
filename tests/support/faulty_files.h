// A FileSystem for tests that passes every call to the system's files and
// fails the k-th call of one kind (or the k-th call of one kind on one file)
// with a chosen error number, as a full disk, a denied permission or a bad
// sector would. It counts the calls of every kind, and of every kind on
// every file, and can make a change from outside at the k-th call of any kind, as
// another program would at that moment of the run.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace norvel::testing {

class FaultyFiles : public FileSystem {
public:
    FaultyFiles() = default;
    // Fails the k-th call (1-based) of the kind, and only that one.
    FaultyFiles(FileCall kind, long k, int errorNumber)
        : kind_(kind), failAt_(k), errorNumber_(errorNumber) {}
    // Fails the k-th call (1-based) of the kind that names the file (as the
    // program names it: the name it was opened or looked up by), and only
    // that one.
    FaultyFiles(FileCall kind, std::string file, long k, int errorNumber)
        : kind_(kind), file_(std::move(file)), failAt_(k), errorNumber_(errorNumber) {}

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
    Status rename(std::string_view from, std::string_view to) override;
    Status remove(std::string_view name) override;

    // Runs the action once, just before the k-th call (1-based) of any kind
    // is passed on.
    void beforeCall(long k, std::function<void()> action) {
        actionAt_ = k;
        action_ = std::move(action);
    }

    // Calls of the kind so far, the failed one included.
    long calls(FileCall kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    // Calls of every kind so far.
    long allCalls() const { return allCalls_; }
    // Calls of the kind that named each file so far, by file.
    const std::map<std::string, long>& callsByFile(FileCall kind) const {
        return byFile_[static_cast<std::size_t>(kind)];
    }
    bool failed() const { return failed_; }
    // The file named in the failed call.
    const std::string& failedSubject() const { return failedSubject_; }

private:
    // Counts the call; true when it is the one to fail.
    bool fails(FileCall kind, std::string_view subject);

    FileCall kind_ = FileCall::Open;
    std::string file_;  // empty: a call on any file counts
    long failAt_ = 0;  // 0: none fails
    int errorNumber_ = 0;
    bool failed_ = false;
    std::string failedSubject_;
    long actionAt_ = 0;  // 0: no action
    std::function<void()> action_;
    long allCalls_ = 0;
    std::array<long, kFileCallKinds> counts_{};
    std::array<std::map<std::string, long>, kFileCallKinds> byFile_;
};

}  // namespace norvel::testing
