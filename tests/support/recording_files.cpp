/*
 * A FileSystem that forwards every call to systemFiles() and keeps a set of the file names the run
 * made. Only create and rename record, and each records before forwarding, so a name is recorded
 * even when the call then fails. rename records its target, so a file written under a temporary
 * name and renamed into place is recorded by its final name.
 */
#include "support/recording_files.h"

#include <filesystem>

#include "platform/files.h"

namespace norvel::testing {

void RecordingFiles::record(std::string_view name) {
    // Only the last path component is kept. The marker's last occurrence splits off a candidate
    // final name, and the suffix is cut only when isTemporaryVersionOf accepts the whole name as a
    // temporary version of it, so a name that merely contains the marker stays whole.
    std::string file = std::filesystem::path(name).filename().string();
    const std::size_t marker = file.rfind(kTemporaryMarker);
    if (marker != std::string::npos && isTemporaryVersionOf(file, file.substr(0, marker))) {
        file.erase(marker);
    }
    // A set: a name made twice is kept once, and written() gives the names in sorted order.
    written_.insert(file);
}

Status RecordingFiles::open(std::string_view name, FileHandle& file) {
    return systemFiles().open(name, file);
}

Status RecordingFiles::read(FileHandle& file, char* buffer, std::size_t n, std::size_t& got) {
    return systemFiles().read(file, buffer, n, got);
}

Status RecordingFiles::lookup(std::string_view name, FileInfo& info) {
    return systemFiles().lookup(name, info);
}

Status RecordingFiles::list(std::string_view folder, std::vector<std::string>& names) {
    return systemFiles().list(folder, names);
}

Status RecordingFiles::lockFolder(std::string_view folder, FileHandle& lock) {
    return systemFiles().lockFolder(folder, lock);
}

Status RecordingFiles::syncFolder(std::string_view folder) { return systemFiles().syncFolder(folder); }

Status RecordingFiles::create(std::string_view name, bool exclusive, FileHandle& file) {
    record(name);
    return systemFiles().create(name, exclusive, file);
}

Status RecordingFiles::write(FileHandle& file, std::string_view bytes) {
    return systemFiles().write(file, bytes);
}

Status RecordingFiles::flush(FileHandle& file) { return systemFiles().flush(file); }

Status RecordingFiles::setPermissions(FileHandle& file, unsigned permissions) {
    return systemFiles().setPermissions(file, permissions);
}

void RecordingFiles::startFlush(FileHandle& file) { systemFiles().startFlush(file); }

Status RecordingFiles::rename(std::string_view from, std::string_view to) {
    record(to);
    return systemFiles().rename(from, to);
}

Status RecordingFiles::remove(std::string_view name) { return systemFiles().remove(name); }

}  // namespace norvel::testing
