// The install step: cmake --install puts the built program, and nothing
// else, into the prefix's bin folder, and the installed program, found on
// the PATH, makes the committed sample outputs in a copy of the sample
// folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;

TEST(Install, TheInstalledProgramRunsFromThePathAndMakesTheSampleOutputs) {
    const fs::path source(NORVEL_SOURCE_DIR);
    testing::TempFolder folder;
    const fs::path prefix = folder.path() / "prefix";
    const std::string install = "env -u DESTDIR '" + std::string(NORVEL_CMAKE) + "' --install '" +
                                NORVEL_BUILD_DIR + "' --prefix '" + prefix.string() + "' >'" +
                                (folder.path() / "install.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << readBytes(folder.path() / "install.txt");

    std::set<std::string> installed;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix)) {
        if (!entry.is_directory()) installed.insert(fs::relative(entry.path(), prefix).string());
    }
    EXPECT_EQ(installed, std::set<std::string>{"bin/norvel"});

    const fs::path work = folder.path() / "work";
    fs::copy(source / "examples" / "sample", work);
    // Found by its name on a PATH that holds only the prefix's bin folder.
    const std::string run = "cd '" + work.string() + "' && PATH='" + (prefix / "bin").string() +
                            "' && export PATH && norvel </dev/null >/dev/null 2>../errors.txt";
    const int status = std::system(run.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "the installed program did not exit normally";
    EXPECT_EQ(WEXITSTATUS(status), 0) << readBytes(folder.path() / "errors.txt");
    EXPECT_EQ(testing::folderDifferences(testing::folderBytes(source / "tests" / "expected" / "sample"),
                                         testing::folderBytes(work)),
              "");
}

}  // namespace
}  // namespace norvel
