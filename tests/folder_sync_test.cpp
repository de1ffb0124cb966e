// The folders a run syncs at its end: each folder it renamed a file into,
// once, and none when it wrote nothing. A run that ends before it writes
// says nothing of syncing.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/norvel.h"
#include "support/faulty_files.h"
#include "support/folder_run.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFiles;
using testing::folderBytes;
using testing::readBytes;
using testing::TempFolder;

class FolderSync : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(sample_ / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
        fs::copy(sample_, work_);
        fs::create_directories(elsewhere_);
    }

    testing::FolderRun runIn(FileSystem& files) { return testing::runInFolder(work_, files); }

    // The output "cities.kml" made a link to a file of that name in another
    // folder, which the run then writes.
    std::string linkOutputElsewhere() {
        testing::writeBytes(elsewhere_ / "cities.kml", "earlier\n");
        fs::create_symlink(fs::path("..") / "elsewhere" / "cities.kml", work_ / "cities.kml");
        return fs::canonical(elsewhere_).string();
    }

    const fs::path sample_ = fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
    TempFolder folder_;
    const fs::path work_ = folder_.path() / "work";
    const fs::path elsewhere_ = folder_.path() / "elsewhere";
};

// Ended before any file was renamed into place: the lock held by another
// run, or an input table that is damaged or cannot be opened.
TEST_F(FolderSync, ARunThatEndsBeforeItWritesSyncsNoFolderAndSaysNothingOfIt) {
    struct Case {
        const char* what;
        FaultyFiles files;
        bool damageWords;
    };
    Case cases[] = {
        {"the folder is held", FaultyFiles(FileCall::Lock, 1, EWOULDBLOCK), false},
        {"words.dbf is damaged", FaultyFiles(), true},
        {"vq1.dbf cannot be opened", FaultyFiles(FileCall::Open, "vq1.dbf", 1, EACCES), false},
    };
    for (Case& one : cases) {
        SCOPED_TRACE(one.what);
        fs::remove_all(work_);
        fs::copy(sample_, work_);
        if (one.damageWords) fs::resize_file(work_ / "words.dbf", 40);
        const testing::FolderBytes before = folderBytes(work_);
        const testing::FolderRun result = runIn(one.files);
        EXPECT_EQ(result.status, ExitStatus::Ended) << result.errors;
        EXPECT_EQ(one.files.calls(FileCall::SyncFolder), 0);
        EXPECT_EQ(one.files.calls(FileCall::Rename), 0);
        EXPECT_EQ(result.errors.find("sync"), std::string::npos) << result.errors;
        EXPECT_EQ(testing::folderDifferences(before, folderBytes(work_)), "");
    }
}

// A run that writes syncs the working folder once, by ".", however many
// files it renamed there, also one that a link leads to by another name of
// the folder; a link into another folder has that folder synced once too,
// by the path the link gives.
TEST_F(FolderSync, ARunThatWritesSyncsEachFolderItWroteIntoOnce) {
    const std::string elsewhere = fs::canonical(elsewhere_).string();
    const std::string work = fs::canonical(work_).string();
    struct Case {
        const char* what;
        std::string linkTo;  // what "cities.kml" leads to; empty: no link
        std::string target;  // that file, in the test's folder
        std::map<std::string, long> synced;
    };
    const Case cases[] = {
        {"no link", "", "", {{".", 1}}},
        {"a link beside its target", "cities-target.kml", "work/cities-target.kml", {{".", 1}}},
        {"a link into the working folder by its parent", "../work/cities-target.kml", "work/cities-target.kml",
         {{".", 1}}},
        {"a link into the working folder by its absolute path", work + "/cities-target.kml",
         "work/cities-target.kml", {{".", 1}}},
        {"a link into another folder", "../elsewhere/cities.kml", "elsewhere/cities.kml",
         {{".", 1}, {"../elsewhere", 1}}},
        {"a link into another folder by its absolute path", elsewhere + "/cities.kml", "elsewhere/cities.kml",
         {{".", 1}, {elsewhere, 1}}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        fs::remove_all(work_);
        fs::copy(sample_, work_);
        const fs::path target = folder_.path() / one.target;
        if (!one.linkTo.empty()) {
            testing::writeBytes(target, "earlier\n");
            fs::create_symlink(one.linkTo, work_ / "cities.kml");
        }
        FaultyFiles files;
        const testing::FolderRun result = runIn(files);
        EXPECT_EQ(result.status, ExitStatus::Completed) << result.errors;
        EXPECT_GT(files.calls(FileCall::Rename), 1);
        EXPECT_EQ(files.callsByFile(FileCall::SyncFolder), one.synced);
        if (!one.linkTo.empty()) {
            EXPECT_TRUE(fs::is_symlink(work_ / "cities.kml"));
            EXPECT_NE(readBytes(target), "earlier\n");
        }
    }
}

// Another folder written into that cannot be synced is named by its path;
// the working folder is synced all the same.
TEST_F(FolderSync, AnotherFolderThatCannotBeSyncedIsNamed) {
    const std::string elsewhere = linkOutputElsewhere();
    FaultyFiles files(FileCall::SyncFolder, "../elsewhere", 1, EIO);
    const testing::FolderRun result = runIn(files);
    EXPECT_TRUE(files.failed());
    EXPECT_EQ(result.status, ExitStatus::CompletedWithErrors);
    EXPECT_NE(result.errors.find("cannot sync the folder \"" + elsewhere +
                                 "\": input/output error; the names of the files written there may not "
                                 "survive a power cut"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(result.errors.find("working folder"), std::string::npos) << result.errors;
    EXPECT_EQ(files.callsByFile(FileCall::SyncFolder).at("."), 1);
}

// Runs the built program in the folder with at most `files` open files,
// none but its standard streams open when it starts, the errors into
// `errorsFile`; its exit status, or -1 when it did not exit.
int runWithOpenFiles(const fs::path& folder, long files, const fs::path& errorsFile) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        const rlimit limit{static_cast<rlim_t>(files), static_cast<rlim_t>(files)};
        if (::chdir(folder.c_str()) != 0 || ::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
        ::execl(NORVEL_BINARY, "norvel", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Too few open files for the run (its standard streams and one more): the
// built program ends at the first file it cannot open, and warns of no
// folder sync.
TEST_F(FolderSync, ARunWithTooFewOpenFilesEndsWithoutASyncWarning) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers need open files of their own to check memory";
#endif
    const testing::FolderBytes before = folderBytes(work_);
    const fs::path errorsFile = folder_.path() / "errors.txt";
    EXPECT_EQ(runWithOpenFiles(work_, 4, errorsFile), 2);
    const std::string said = readBytes(errorsFile);
    EXPECT_NE(said.find("too many open files"), std::string::npos) << said;
    EXPECT_EQ(said.find("sync"), std::string::npos) << said;
    EXPECT_EQ(testing::folderDifferences(before, folderBytes(work_)), "");
}

}  // namespace
}  // namespace norvel
