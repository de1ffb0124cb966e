// One run at a time in a working folder: a run holds the folder for its
// whole length, and a second one started meanwhile changes nothing. After
// the last rename the folder itself is synced.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "platform/error_report.h"
#include "run/norvel.h"
#include "support/console_capture.h"
#include "support/faulty_files.h"
#include "support/fixed_date.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::folderBytes;
using testing::folderDifferences;
using testing::readBytes;
using testing::TempFolder;

constexpr std::string_view kHeldOff = "another run is working in this folder";

class FolderLock : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(sample_ / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
    }

    void freshCopy() {
        fs::remove_all(work_);
        fs::copy(sample_, work_);
    }

    const fs::path sample_ = fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
    const fs::path expected_ = fs::path(NORVEL_SOURCE_DIR) / "tests" / "expected" / "sample";
    TempFolder folder_;
    const fs::path work_ = folder_.path() / "work";
};

TEST_F(FolderLock, ARunInAFolderThatIsHeldChangesNothingAndSaysWhy) {
    freshCopy();
    const testing::FolderBytes before = folderBytes(work_);
    // Held as another run holds it: a lock on the folder itself.
    const int holder = ::open(work_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const int status = testing::runProgram(NORVEL_BINARY, work_, "</dev/null >/dev/null 2>../errors.txt");
    ::close(holder);

    EXPECT_EQ(status, 2);
    EXPECT_NE(readBytes(folder_.path() / "errors.txt").find(kHeldOff), std::string::npos)
        << readBytes(folder_.path() / "errors.txt");
    EXPECT_EQ(folderDifferences(before, folderBytes(work_)), "");

    // Given back, the folder is free for the next run.
    EXPECT_EQ(testing::runProgram(NORVEL_BINARY, work_, "</dev/null >/dev/null 2>&1"), 0);
    EXPECT_EQ(folderDifferences(folderBytes(expected_), folderBytes(work_)), "");
}

TEST_F(FolderLock, TwoRunsStartedAtOnceLeaveTheFolderAsOneRunLeavesIt) {
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        freshCopy();
        const std::string run = "'" + std::string(NORVEL_BINARY) + "' </dev/null >/dev/null";
        const std::string command = "cd '" + work_.string() + "' && { (" + run +
                                    " 2>../errors1.txt; echo $? >../status1.txt) & (" + run +
                                    " 2>../errors2.txt; echo $? >../status2.txt) & wait; }";
        ASSERT_EQ(std::system(command.c_str()), 0);
        int completed = 0;
        for (const char* which : {"1", "2"}) {
            const std::string status = readBytes(folder_.path() / ("status" + std::string(which) + ".txt"));
            const std::string errors = readBytes(folder_.path() / ("errors" + std::string(which) + ".txt"));
            if (status == "0\n") {
                ++completed;
                EXPECT_EQ(errors, "");
            } else {
                EXPECT_EQ(status, "2\n") << errors;
                EXPECT_NE(errors.find(kHeldOff), std::string::npos) << errors;
            }
        }
        EXPECT_GE(completed, 1);
        EXPECT_EQ(folderDifferences(folderBytes(expected_), folderBytes(work_)), "");
    }
}

struct EndFault {
    FileCall call;
    int errorNumber;
    const char* message;  // empty: nothing is said
};

// A lock the file system cannot give (a network folder) leaves the run
// unlocked and says nothing, as does a folder sync the file system does not
// do; a folder sync that fails is reported. The run itself is done.
TEST_F(FolderLock, ALockOrSyncTheSystemRefusesLetsTheRunComplete) {
    const EndFault faults[] = {
        {FileCall::Lock, ENOLCK, ""},
        {FileCall::Lock, EBADF, ""},
        {FileCall::SyncFolder, EINVAL, ""},
        {FileCall::SyncFolder, EIO,
         "cannot sync the working folder: input/output error; the names of the files written may "
         "not survive a power cut"},
    };
    for (const EndFault& fault : faults) {
        SCOPED_TRACE(std::to_string(static_cast<int>(fault.call)) + " fails with " + std::to_string(fault.errorNumber));
        fs::create_directories(work_);
        const fs::path previous = fs::current_path();
        fs::current_path(work_);
        testing::FaultyFiles files(fault.call, 1, fault.errorNumber);
        testing::CapturedConsole screen;
        testing::CapturedStream errorStream;
        bool ran = false;
        ExitStatus status;
        {
            ConsoleErrorReporter errors(screen.console(), errorStream.file(), false);
            status = runProcess(screen.console(), errors, files, testing::fixedDate, [&](norvel::Run&) { ran = true; });
        }
        fs::current_path(previous);
        EXPECT_TRUE(files.failed());
        EXPECT_TRUE(ran);
        const std::string said = errorStream.text();
        if (std::string_view(fault.message).empty()) {
            EXPECT_EQ(status, ExitStatus::Completed);
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(status, ExitStatus::CompletedWithErrors);
            EXPECT_NE(said.find(fault.message), std::string::npos) << said;
        }
    }
}

}  // namespace
}  // namespace norvel
