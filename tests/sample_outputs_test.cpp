// The whole run on a copy of the sample folder, compared file by file with
// the outputs committed in tests/expected/: every file the folder holds
// afterwards (outputs, working files, indexes, the inputs changed in place),
// the console text and the error stream. Table header dates (bytes 1 to 3)
// come from the clock and are left out of the comparison.
// tools/refresh_expected_outputs.sh rewrites the expected files when an
// output is meant to change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::folderBytes;
using testing::FolderBytes;
using testing::readBytes;
using testing::TempFolder;

// The first byte at which two texts part, for a readable failure.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
           ", first difference at byte " + std::to_string(at);
}

TEST(SampleOutputs, EveryFileIsTheCommittedOneByteForByte) {
    const fs::path source(NORVEL_SOURCE_DIR);
    const fs::path expectedFolder = source / "tests" / "expected" / "sample";
    TempFolder folder;
    const fs::path work = folder.path() / "work";
    fs::copy(source / "examples" / "sample", work);

    const int status = testing::runProgram(NORVEL_BINARY, work, "</dev/null >../console.txt 2>../errors.txt");
    ASSERT_NE(status, -1) << "the program did not exit normally";
    EXPECT_EQ(status, 0);

    EXPECT_EQ(readBytes(folder.path() / "errors.txt"),
              readBytes(source / "tests" / "expected" / "sample-errors.txt"));
    const std::string console = readBytes(folder.path() / "console.txt");
    const std::string expectedConsole = readBytes(source / "tests" / "expected" / "sample-console.txt");
    EXPECT_TRUE(console == expectedConsole) << "console: " << firstDifference(expectedConsole, console);

    const FolderBytes expected = folderBytes(expectedFolder);
    const FolderBytes actual = folderBytes(work);
    for (const auto& [name, bytes] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            ADD_FAILURE() << name << " was not written";
        } else {
            EXPECT_TRUE(found->second == bytes) << name << ": " << firstDifference(bytes, found->second);
        }
    }
    for (const auto& [name, bytes] : actual) {
        EXPECT_TRUE(expected.contains(name)) << name << " is not among the expected files";
    }
}

}  // namespace
}  // namespace norvel
