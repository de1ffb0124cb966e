// Runs of the built program on a working folder, and the folder's files
// compared byte for byte, for the suites that try the whole run.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace norvel::testing {

// A file's bytes with, for a table, its date of last update (bytes 1 to 3)
// blanked out: that date comes from the clock.
std::string withoutTableDate(std::string bytes, const std::filesystem::path& file);

// Every regular file of a folder by name, with its bytes; tables without
// their date.
using FolderBytes = std::map<std::string, std::string>;
FolderBytes folderBytes(const std::filesystem::path& folder);

// One line per file that is missing from `actual`, that only `actual` has,
// or whose bytes differ; empty when the two are the same.
std::string folderDifferences(const FolderBytes& expected, const FolderBytes& actual);

// Runs the program in the folder through the shell with the arguments and
// redirections given (e.g. "</dev/null >../console.txt 2>&-"); gives its
// exit status, or -1 when it did not exit normally.
int runProgram(const std::string& program, const std::filesystem::path& folder,
               const std::string& argumentsAndRedirections);

// Runs the program as runProgram does, but stops it (SIGTERM) when it has
// not ended within the patience, which fails the test saying so; a program
// stopped so gives 124.
int runProgramWithinPatience(const std::string& program, const std::filesystem::path& folder,
                             const std::string& argumentsAndRedirections);

// Starts the program in the folder with its streams on /dev/null and does
// not wait for it: gives its process id (or -1), for a test that stops or
// kills it.
int startProgram(const std::string& program, const std::filesystem::path& folder);

}  // namespace norvel::testing
