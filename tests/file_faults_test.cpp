// Failed file calls: what they leave on disk and what they say; the
// temporary versions an interrupted run leaves behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/error_report.h"
#include "platform/files.h"
#include "platform/table.h"
#include "run/leftovers.h"
#include "support/console_capture.h"
#include "support/faulty_files.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFiles;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// Each failing call of a replacement leaves the old file as it was, no
// temporary file, and names the file and the reason.
TEST(ReplacingFileFaults, EveryFailingCallKeepsTheOldFileAndNamesTheReason) {
    struct Case {
        FileCall kind;
        int errorNumber;
        const char* text;
    };
    const Case cases[] = {
        // Not knowing whether it is a link, nor its permissions.
        {FileCall::Lookup, EIO, "cannot write \"t.dbf\": input/output error"},
        {FileCall::Create, EACCES, "cannot write \"t.dbf\": permission denied"},
        {FileCall::Write, ENOSPC, "cannot write \"t.dbf\": no space left on device"},
        // The earlier file's access control list or attributes not given.
        {FileCall::KeepAccess, ENOTSUP, "cannot write \"t.dbf\": operation not supported"},
        {FileCall::Flush, EIO, "cannot write \"t.dbf\": input/output error"},
        {FileCall::Rename, EACCES, "cannot replace \"t.dbf\": permission denied"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeBytes("t.dbf", "old bytes");
        FaultyFiles faulty(c.kind, 1, c.errorNumber);
        const Status status = replaceFile(faulty, "t.dbf", std::string(100000, 'n'));
        EXPECT_EQ(status.toString(), c.text);
        EXPECT_EQ(readBytes("t.dbf"), "old bytes") << c.text;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(".")) files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1) << c.text << ": a temporary file is left";
    }
}

// A symbolic link that leads to itself is not a missing file.
// A folder that keeps no permissions (FAT) refuses to set them: the file is
// replaced all the same, as the bytes matter more than the bits.
TEST(ReplacingFileFaults, PermissionsThatCannotBeKeptDoNotStopTheReplacement) {
    TempFolder folder;
    writeBytes("t.txt", "old");
    fs::permissions("t.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    FaultyFiles files(FileCall::Permissions, 1, EPERM);
    EXPECT_TRUE(replaceFile(files, "t.txt", "new"));
    EXPECT_TRUE(files.failed());
    EXPECT_EQ(readBytes("t.txt"), "new");

    // Kept through the seam when the folder keeps them.
    fs::permissions("t.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    FaultyFiles none;
    EXPECT_TRUE(replaceFile(none, "t.txt", "newest"));
    EXPECT_EQ(none.calls(FileCall::Permissions), 1);
    EXPECT_EQ(fs::status("t.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(TableOpenFaults, ASymbolicLinkLoopSaysSo) {
    TempFolder folder;
    fs::create_symlink("words.dbf", "words.dbf");
    std::shared_ptr<Table> table;
    const Status opened = Table::open(systemFiles(), "words.dbf", table);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(opened.code(), ErrorCode::CannotOpenTable);
    EXPECT_EQ(opened.toString(), "cannot open table \"words.dbf\": too many levels of symbolic links");
}

// Only temporary versions of the run's own files, in the working folder,
// by their exact form: a user's copy named by hand stays, whatever its name.
TEST(Leftovers, OnlyTheRunsOwnTemporaryFilesAreRemoved) {
    TempFolder folder;
    const char* removed[] = {".words.dbf.norvel-abcd123456", ".lines.dbf.norvel-zzzzzzzzzz",
                             ".temp.txt.norvel-0a1b2c3d4e", ".country.idx.norvel-q9w8e7r6t5"};
    const char* kept[] = {".words.dbf.norvel-abcd12345",    // too short
                          ".words.dbf.norvel-abcd1234567",  // too long
                          ".words.dbf.norvel-ABCD123456",   // not the run's letters
                          "words.dbf.norvel-abcd123456",    // not hidden
                          ".words.dbf.old-abcd123456",      // another marker
                          ".mine.dbf.norvel-abcd123456",    // not a file the run writes
                          ".xwords.dbf.norvel-abcd123456",  // likewise
                          // a user's copies, named as earlier versions named their temporary files
                          "words.dbf.new-20240315", "vq1.dbf.new-backup01", "chisq.txt.new-v2final0",
                          "words.dbf", "notes.txt"};
    for (const char* name : removed) writeBytes(name, "x");
    for (const char* name : kept) writeBytes(name, "x");
    fs::create_directory("sub");
    writeBytes("sub/.words.dbf.norvel-abcd123456", "x");
    fs::create_directory(".vq1.dbf.norvel-abcd123456");  // a folder: not the run's
    fs::create_symlink("notes.txt", ".geo.dbf.norvel-abcd123456");  // a link: not the run's

    testing::CapturedConsole screen;
    testing::RecordingReporter errors;
    norvel::Run run(screen.console(), errors, systemFiles());
    removeLeftoverTemporaryFiles(run);

    for (const char* name : removed) EXPECT_FALSE(fs::exists(name)) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_TRUE(fs::is_symlink(".geo.dbf.norvel-abcd123456"));
    EXPECT_TRUE(fs::exists("sub/.words.dbf.norvel-abcd123456"));
    EXPECT_TRUE(fs::exists(".vq1.dbf.norvel-abcd123456"));
    EXPECT_TRUE(errors.errors.empty());
}

// A fatal error met again while the run ends (the same table failing at
// the final write) is shown once, and so is the end of the run.
TEST(ErrorReportFaults, TheSameFatalErrorIsPrintedOnce) {
    testing::CapturedConsole screen;
    testing::CapturedStream err;
    ConsoleErrorReporter reporter(screen.console(), err.file(), false);
    const RunError write{ErrorCode::CannotWriteTable,
                         "cannot write table \"lines.dbf\": No space left on device", Severity::Fatal,
                         "lines.dbf"};
    const RunError other{ErrorCode::CannotWriteTable, "cannot write table \"geo.dbf\": Input/output error",
                         Severity::Fatal, "geo.dbf"};
    EXPECT_THROW(reporter.report(write), RunEnded);
    EXPECT_THROW(reporter.report(write), RunEnded);
    EXPECT_THROW(reporter.report(other), RunEnded);
    EXPECT_EQ(err.text(),
              "norvel: error 6: cannot write table \"lines.dbf\": No space left on device\n"
              "norvel: the run ends.\n"
              "norvel: error 6: cannot write table \"geo.dbf\": Input/output error\n");
    EXPECT_EQ(reporter.reportedCount(), 3);
}

}  // namespace
}  // namespace norvel
