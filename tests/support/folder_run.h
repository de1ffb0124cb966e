// A whole run in this process, in a working folder, through a file system
// of the test's choosing (one that fails or counts calls), its errors kept.
#pragma once

#include <filesystem>
#include <string>

#include "platform/file_system.h"
#include "run/norvel.h"

namespace norvel::testing {

struct FolderRun {
    ExitStatus status = ExitStatus::Completed;
    std::string errors;  // the error stream
};

// Runs in `folder` (made the current folder for the run, and put back
// after), with the fixed date and no person at a terminal.
FolderRun runInFolder(const std::filesystem::path& folder, FileSystem& files);

}  // namespace norvel::testing
