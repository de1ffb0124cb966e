// The whole run on a copy of the sample folder, started with a standard
// stream closed (as a scheduler or a careless wrapper may start it): no file
// of the run may take the stream's descriptor, so every file the folder
// holds afterwards is the one a normal run writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempFolder;

struct ClosedStreamCase {
    const char* what;
    std::string redirections;
    bool consoleKept;  // standard output goes to ../console.txt
};

TEST(ClosedStreams, EveryFileIsTheOneANormalRunWrites) {
    const fs::path source(NORVEL_SOURCE_DIR);
    const std::string expectedConsole = readBytes(source / "tests" / "expected" / "sample-console.txt");
    const testing::FolderBytes expected = testing::folderBytes(source / "tests" / "expected" / "sample");
    const std::vector<ClosedStreamCase> cases = {
        {"standard output closed", "</dev/null >&- 2>../errors.txt", false},
        {"standard error closed", "</dev/null >../console.txt 2>&-", true},
        {"standard input closed", "<&- >../console.txt 2>../errors.txt", true},
        {"all three closed", "<&- >&- 2>&-", false},
    };
    for (const ClosedStreamCase& c : cases) {
        TempFolder folder;
        const fs::path work = folder.path() / "work";
        fs::copy(source / "examples" / "sample", work);

        EXPECT_EQ(testing::runProgram(NORVEL_BINARY, work, c.redirections), 0) << c.what;

        EXPECT_EQ(testing::folderDifferences(expected, testing::folderBytes(work)), "") << c.what;
        if (c.consoleKept) {
            EXPECT_TRUE(readBytes(folder.path() / "console.txt") == expectedConsole) << c.what;
        }
        if (fs::exists(folder.path() / "errors.txt")) {
            EXPECT_EQ(readBytes(folder.path() / "errors.txt"), "") << c.what;
        }
    }
}

}  // namespace
}  // namespace norvel
