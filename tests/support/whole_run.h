// Runs of the built program on a working folder, and the folder's files
// compared byte for byte, for the suites that try the whole run.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace norvel::testing {

// Every regular file of a folder by name, with its bytes; a table's date of
// last update (bytes 1 to 3) comes from the clock and is blanked out.
using FolderBytes = std::map<std::string, std::string>;
FolderBytes folderBytes(const std::filesystem::path& folder);

// One line per file that is missing from `actual`, that only `actual` has,
// or whose bytes differ; empty when the two are the same.
std::string folderDifferences(const FolderBytes& expected, const FolderBytes& actual);

// Runs the program in the folder through the shell with the redirections
// given (e.g. "</dev/null >../console.txt 2>&-"); gives its exit status, or
// -1 when it did not exit normally.
int runProgram(const std::string& program, const std::filesystem::path& folder,
               const std::string& redirections);

}  // namespace norvel::testing
