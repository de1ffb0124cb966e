// One run at a time in a working folder: a run holds the folder for its
// whole length, and a second one started meanwhile changes nothing; a
// folder that cannot be locked ends the run before any change. After the
// last rename the folder itself is synced.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "platform/error_report.h"
#include "platform/files.h"
#include "run/norvel.h"
#include "support/console_capture.h"
#include "support/faulty_files.h"
#include "support/fixed_date.h"
#include "support/other_user.h"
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

// A folder the user may write and search but not list (mode 333) cannot be
// opened for its lock: the run cannot know that no other run works there,
// so it ends before it changes anything, naming the folder and the reason,
// and says nothing of syncing a folder it never wrote into.
TEST_F(FolderLock, AFolderThatCannotBeOpenedForItsLockEndsTheRunBeforeAnyChange) {
    if (!testing::canRunAsOtherUser()) GTEST_SKIP() << "needs to run the program as another user";
    freshCopy();
    const testing::UserIds user = testing::unprivilegedUser();
    const fs::path errorsFile = folder_.path() / "errors.txt";
    testing::writeBytes(errorsFile, "");
    for (const fs::path& owned : {work_, errorsFile}) ASSERT_EQ(::chown(owned.c_str(), user.uid, user.gid), 0);
    for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
        ASSERT_EQ(::chown(entry.path().c_str(), user.uid, user.gid), 0);
    }
    fs::permissions(work_, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                               fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec);
    const testing::FolderBytes before = folderBytes(work_);
    const int status = testing::runProgramAs(user, NORVEL_BINARY, work_, "</dev/null >/dev/null 2>../errors.txt");
    fs::permissions(work_, fs::perms::owner_all);

    EXPECT_EQ(status, 2);
    const std::string said = readBytes(errorsFile);
    EXPECT_NE(said.find("cannot lock the working folder \"" + fs::canonical(work_).string() +
                        "\": permission denied; this run changes nothing"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("sync"), std::string::npos) << said;
    EXPECT_EQ(folderDifferences(before, folderBytes(work_)), "");
}

struct EndFault {
    FileCall call;
    int errorNumber;
    ExitStatus status;
    bool ran;             // whether the run's body ran
    std::string message;  // empty: nothing is said
};

// Only a lock the file system does not keep (a network folder) leaves the
// run unlocked and silent; any other failure to lock (EBADF here) could let
// another run work in the folder unseen, so it ends the run before its body
// starts. A folder sync the file system does not do is not reported; one
// that fails is. The body writes one file, so that the folder is synced.
TEST_F(FolderLock, ALockOrSyncTheSystemRefusesEndsTheRunOnlyWhenFolderLocksAreKept) {
    fs::create_directories(work_);
    const std::string cannotLock = "cannot lock the working folder \"" + fs::canonical(work_).string() + "\": ";
    const EndFault faults[] = {
        {FileCall::Lock, ENOLCK, ExitStatus::Completed, true, ""},
        {FileCall::Lock, EOPNOTSUPP, ExitStatus::Completed, true, ""},
        {FileCall::Lock, EBADF, ExitStatus::Ended, false,
         cannotLock + "bad file descriptor; this run changes nothing"},
        {FileCall::Lock, EIO, ExitStatus::Ended, false, cannotLock + "input/output error; this run changes nothing"},
        {FileCall::SyncFolder, EINVAL, ExitStatus::Completed, true, ""},
        {FileCall::SyncFolder, EIO, ExitStatus::CompletedWithErrors, true,
         "cannot sync the working folder: input/output error; the names of the files written may "
         "not survive a power cut"},
    };
    for (const EndFault& fault : faults) {
        SCOPED_TRACE(std::to_string(static_cast<int>(fault.call)) + " fails with " + std::to_string(fault.errorNumber));
        const fs::path previous = fs::current_path();
        fs::current_path(work_);
        testing::FaultyFiles files(fault.call, 1, fault.errorNumber);
        testing::CapturedConsole screen;
        testing::CapturedStream errorStream;
        bool ran = false;
        ExitStatus status;
        {
            ConsoleErrorReporter errors(screen.console(), errorStream.file(), false);
            status = runProcess(screen.console(), errors, files, testing::fixedDate, [&](norvel::Run& run) {
                ran = true;
                EXPECT_TRUE(replaceFile(run.files, "written.txt", "written\n").ok());
            });
        }
        fs::current_path(previous);
        EXPECT_TRUE(files.failed());
        EXPECT_EQ(ran, fault.ran);
        EXPECT_EQ(status, fault.status);
        const std::string said = errorStream.text();
        if (fault.message.empty()) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(fault.message), std::string::npos) << said;
        }
        fs::remove(work_ / "written.txt");
    }
}

}  // namespace
}  // namespace norvel
