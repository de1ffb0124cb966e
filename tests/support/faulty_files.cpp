/*
 * A FileSystem that passes each call to systemFiles() unless fails() picks it as the one to fail.
 * A failed call returns a failure Status with the chosen error number and resets its out-argument.
 * fails() comes first in every method, so every call is counted overall, by kind, and by kind and
 * subject, whether it fails or not. The beforeCall action fires at its call number before that
 * decision. Counts only rise, so at most one call ever matches, and a failAt_ of 0 never matches.
 */
#include "support/faulty_files.h"

namespace norvel::testing {

// Counts rise before the test, which makes k 1-based: with (Write, 2, e) the first write passes,
// the second fails with e, and the third passes again.
bool FaultyFiles::fails(FileCall kind, std::string_view subject) {
    const auto index = static_cast<std::size_t>(kind);
    const long count = ++counts_[index];
    const long onFile = ++byFile_[index][std::string(subject)];
    // The action runs once the call is counted but before it is decided or passed on, so the call
    // itself already sees the change.
    if (++allCalls_ == actionAt_) action_();
    if (kind != kind_) return false;
    // With no file given, the k-th call of the kind on any subject fails; with a file, only the
    // k-th call of the kind whose subject equals that exact name.
    if (file_.empty() ? count != failAt_ : (subject != file_ || onFile != failAt_)) return false;
    failed_ = true;
    failedSubject_ = subject;
    return true;
}

Status FaultyFiles::open(std::string_view name, FileHandle& file) {
    if (fails(FileCall::Open, name)) {
        // The empty handle is what the caller gets from this failure.
        file = FileHandle();
        return Status::failure(errorNumber_, "open", name);
    }
    return systemFiles().open(name, file);
}

Status FaultyFiles::read(FileHandle& file, char* buffer, std::size_t n, std::size_t& got) {
    if (fails(FileCall::Read, file.name())) {
        got = 0;
        return Status::failure(errorNumber_, "read", file.name());
    }
    return systemFiles().read(file, buffer, n, got);
}

Status FaultyFiles::lookup(std::string_view name, FileInfo& info) {
    if (fails(FileCall::Lookup, name)) {
        info = FileInfo{};
        return Status::failure(errorNumber_, "look at", name);
    }
    return systemFiles().lookup(name, info);
}

Status FaultyFiles::list(std::string_view folder, std::vector<std::string>& names) {
    if (fails(FileCall::List, folder)) {
        names.clear();
        return Status::failure(errorNumber_, "list", folder);
    }
    return systemFiles().list(folder, names);
}

Status FaultyFiles::lockFolder(std::string_view folder, FileHandle& lock) {
    if (fails(FileCall::Lock, folder)) {
        lock = FileHandle();
        return Status::failure(errorNumber_, "lock", folder);
    }
    return systemFiles().lockFolder(folder, lock);
}

Status FaultyFiles::syncFolder(std::string_view folder) {
    if (fails(FileCall::SyncFolder, folder)) return Status::failure(errorNumber_, "sync", folder);
    return systemFiles().syncFolder(folder);
}

Status FaultyFiles::create(std::string_view name, bool exclusive, FileHandle& file) {
    if (fails(FileCall::Create, name)) {
        file = FileHandle();
        return Status::failure(errorNumber_, "create", name);
    }
    return systemFiles().create(name, exclusive, file);
}

// A failed write may have written part of the bytes, as a disk that fills
// up does: the first half goes to the file.
Status FaultyFiles::write(FileHandle& file, std::string_view bytes) {
    if (fails(FileCall::Write, file.name())) {
        // Whether the half went in is part of what is tried: the call fails anyway.
        (void)systemFiles().write(file, bytes.substr(0, bytes.size() / 2));
        return Status::failure(errorNumber_, "write", file.name());
    }
    return systemFiles().write(file, bytes);
}

Status FaultyFiles::flush(FileHandle& file) {
    if (fails(FileCall::Flush, file.name())) return Status::failure(errorNumber_, "flush", file.name());
    return systemFiles().flush(file);
}

Status FaultyFiles::setPermissions(FileHandle& file, unsigned permissions) {
    if (fails(FileCall::Permissions, file.name())) {
        return Status::failure(errorNumber_, "set the permissions of", file.name());
    }
    return systemFiles().setPermissions(file, permissions);
}

Status FaultyFiles::keepAccess(FileHandle& file, std::string_view from) {
    if (fails(FileCall::KeepAccess, file.name())) {
        // The call is matched on file.name(), but the message names `from`, the file whose rules
        // were being kept.
        return Status::failure(errorNumber_, "keep the access rules of", from);
    }
    return systemFiles().keepAccess(file, from);
}

Status FaultyFiles::rename(std::string_view from, std::string_view to) {
    // Counted and matched on the target name, so a fault for a file fires when that file is
    // renamed onto.
    if (fails(FileCall::Rename, to)) return Status::failure(errorNumber_, "rename", to);
    return systemFiles().rename(from, to);
}

Status FaultyFiles::remove(std::string_view name) {
    if (fails(FileCall::Remove, name)) return Status::failure(errorNumber_, "remove", name);
    return systemFiles().remove(name);
}

}  // namespace norvel::testing
