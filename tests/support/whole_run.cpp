/*
 * Helpers for tests of the whole program. They snapshot a folder's files by name with the table
 * date zeroed, list how two snapshots differ, and run the program in a folder through the shell,
 * under timeout(1), or as a forked child with its streams on /dev/null.
 */
#include "support/whole_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/patience.h"
#include "support/temp_folder.h"

namespace norvel::testing {

namespace fs = std::filesystem;

// The exit status of timeout(1) when it stopped the program.
constexpr int kStoppedByTimeout = 124;

std::string withoutTableDate(std::string bytes, const fs::path& file) {
    // Only .dbf files of more than four bytes are touched: bytes 1 to 3 become zero bytes, so runs
    // on different days compare equal.
    if (file.extension() == ".dbf" && bytes.size() > 4) bytes.replace(1, 3, 3, '\0');
    return bytes;
}

FolderBytes folderBytes(const fs::path& folder) {
    FolderBytes files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        files[entry.path().filename().string()] = withoutTableDate(readBytes(entry.path()), entry.path());
    }
    return files;
}

// The first pass finds what is missing or differs and the second what only actual has; std::map
// keeps each pass in name order.
std::string folderDifferences(const FolderBytes& expected, const FolderBytes& actual) {
    std::string out;
    for (const auto& [name, bytes] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            out += name + " is missing\n";
        } else if (found->second != bytes) {
            out += name + " differs\n";
        }
    }
    for (const auto& [name, bytes] : actual) {
        if (!expected.contains(name)) out += name + " is not expected\n";
    }
    return out;
}

int runProgram(const std::string& program, const fs::path& folder,
               const std::string& argumentsAndRedirections) {
    const std::string command =
        "cd '" + folder.string() + "' && '" + program + "' " + argumentsAndRedirections;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runProgramWithinPatience(const std::string& program, const fs::path& folder,
                             const std::string& argumentsAndRedirections) {
    // timeout(1) gets the patience in seconds and the quoted program. The status is still returned
    // after a stop, so the caller sees 124 as well as the added failure.
    const int status = runProgram("timeout", folder, std::to_string(kPatience.count()) + " '" + program + "' " +
                                                         argumentsAndRedirections);
    if (status == kStoppedByTimeout) {
        ADD_FAILURE() << "the program did not end within " << kPatience.count() << " s in " << folder;
    }
    return status;
}

int startProgram(const std::string& program, const fs::path& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        // In the child, a folder it cannot enter or a program it cannot execute ends it with
        // status 127. execl passes no arguments beyond the program's own name.
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

}  // namespace norvel::testing
