// The run at the limits the system sets on a process: a limit on the size of
// a file (ulimit -f) and memory that runs out. Each is reported with what
// it is, the process is never killed by it, and every file on disk is its
// earlier version or whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/error_report.h"
#include "run/norvel.h"
#include "run/run_files.h"
#include "support/console_capture.h"
#include "support/dbf_fixture.h"
#include "support/faulty_files.h"
#include "support/fixed_date.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::folderBytes;
using testing::FolderBytes;
using testing::readBytes;
using testing::TempFolder;

const std::vector<std::string> kInputs = {"coocc.dbf", "words.dbf", "words2.dbf", "vq1.dbf"};

class ProcessLimits : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(sample_ / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
        expected_ = folderBytes(expected_folder_);
    }

    void freshCopy() {
        fs::remove_all(work_);
        fs::copy(sample_, work_);
    }

    // Every file in the folder is one the run or its user made. An input and
    // a text output are what they were before the run or what a completed
    // run makes; a table is whole, but may be in any state between two
    // steps, as may a working file or an index, which no user reads.
    void expectEarlierOrWhole(const FolderBytes& before) {
        const FolderBytes after = folderBytes(work_);
        for (const auto& [name, bytes] : after) {
            SCOPED_TRACE(name);
            const auto earlier = before.find(name);
            const auto made = expected_.find(name);
            ASSERT_TRUE(earlier != before.end() || made != expected_.end()) << "a file no run makes";
            if (fs::path(name).extension() == ".dbf") {
                const std::string whole = readBytes(work_ / name);
                ASSERT_GE(whole.size(), 32u);
                const testing::DbfHeader header = testing::readDbfHeader(whole);
                const std::size_t size = header.headerLength + header.recordCount * header.recordLength;
                EXPECT_TRUE(whole.size() == size || whole.size() == size + 1) << "a table cut short";
            }
            const RunFile* file = findRunFile(name);
            if (file != nullptr && (file->role == RunFileRole::Table || file->role == RunFileRole::Index ||
                                    file->role == RunFileRole::WorkingFile)) {
                continue;
            }
            EXPECT_TRUE((earlier != before.end() && earlier->second == bytes) ||
                        (made != expected_.end() && made->second == bytes))
                << "neither its earlier version nor a whole new one";
        }
        for (const std::string& input : kInputs) EXPECT_EQ(after.count(input), 1u) << input;
    }

    // A clean run after it makes what a clean run makes.
    void expectACleanRunAfter() {
        EXPECT_EQ(testing::runProgram(NORVEL_BINARY, work_, "</dev/null >/dev/null 2>&1"), 0);
        EXPECT_EQ(testing::folderDifferences(expected_, folderBytes(work_)), "");
    }

    const fs::path sample_ = fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
    const fs::path expected_folder_ = fs::path(NORVEL_SOURCE_DIR) / "tests" / "expected" / "sample";
    FolderBytes expected_;
    TempFolder folder_;
    const fs::path work_ = folder_.path() / "work";
};

// A file-size limit below what the run writes: the write that passes it
// fails as on a full disk, named with "file too large", instead of the
// signal that would kill the process. The limit is in the shell's blocks of
// 512 bytes: a small one that no table fits, and one just above the largest
// table, which only the largest text outputs pass.
TEST_F(ProcessLimits, AFileSizeLimitIsReportedAsFileTooLargeAndLeavesFilesWhole) {
    std::size_t largestTable = 0;
    for (const auto& [name, bytes] : expected_) {
        if (fs::path(name).extension() == ".dbf") largestTable = std::max(largestTable, bytes.size());
    }
    struct Case {
        const char* what;
        bool runBefore;
        std::size_t blocks;
    };
    const Case cases[] = {
        {"a fresh folder, 4 KiB", false, 8},
        {"a folder run before, 4 KiB", true, 8},
        {"a folder run before, just above the largest table", true, largestTable / 512 + 1},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        freshCopy();
        if (one.runBefore) {
            ASSERT_EQ(testing::runProgram(NORVEL_BINARY, work_, "</dev/null >/dev/null 2>&1"), 0);
        }
        const FolderBytes before = folderBytes(work_);
        const std::string command = "cd '" + work_.string() + "' && ulimit -f " + std::to_string(one.blocks) +
                                    " && '" + NORVEL_BINARY + "' </dev/null >/dev/null 2>../errors.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
        const std::string said = readBytes(folder_.path() / "errors.txt");
        EXPECT_TRUE(WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 2) << WEXITSTATUS(status) << "\n" << said;
        EXPECT_NE(said.find(": file too large"), std::string::npos) << said;
        expectEarlierOrWhole(before);
        expectACleanRunAfter();
    }
}

// The error stream of the process, captured while the object lives: the
// message on memory that runs out goes there, as nothing else may be made.
class CapturedStandardError {
public:
    CapturedStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(stream_.file()), STDERR_FILENO);
    }
    ~CapturedStandardError() { restore(); }
    std::string text() {
        restore();
        return stream_.text();
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    testing::CapturedStream stream_;
    int saved_ = -1;
};

// File calls that run out of memory at a chosen point: the first creation
// or rename whose name holds a given part, as an allocation there would.
class MemoryRunsOut : public testing::FaultyFiles {
public:
    MemoryRunsOut(FileCall kind, std::string part) : kind_(kind), part_(std::move(part)) {}
    Status create(std::string_view name, bool exclusive, FileHandle& file) override {
        if (kind_ == FileCall::Create) runsOutAt(name);
        return FaultyFiles::create(name, exclusive, file);
    }
    Status rename(std::string_view from, std::string_view to) override {
        if (kind_ == FileCall::Rename) runsOutAt(to);
        return FaultyFiles::rename(from, to);
    }
    bool ranOut() const { return ranOut_; }

private:
    void runsOutAt(std::string_view name) {
        if (ranOut_ || name.find(part_) == std::string_view::npos) return;
        ranOut_ = true;
        throw std::bad_alloc();
    }
    FileCall kind_;
    std::string part_;
    bool ranOut_ = false;
};

// Memory that runs out ends the run (exit 2) with "out of memory" and the
// step under way, in a step or in the end that writes every table; what was
// written stays whole, and the next run is a clean one.
TEST_F(ProcessLimits, MemoryThatRunsOutIsNamedWithTheStepAndLeavesFilesWhole) {
    struct Case {
        FileCall kind;
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {FileCall::Create, "cities.kml", "norvel: the run ends: out of memory (step 7, cities.kml; word counts into count)\n"},
        {FileCall::Create, "ucities.txt", "norvel: the run ends: out of memory (step 24, ucities.txt)\n"},
        {FileCall::Rename, "network.kml",
         "norvel: the tables cannot all be written: out of memory (putting the held outputs in place)\n"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.file);
        freshCopy();
        const FolderBytes before = folderBytes(work_);
        MemoryRunsOut files(one.kind, one.file);
        ExitStatus status;
        std::string said;
        {
            const fs::path previous = fs::current_path();
            fs::current_path(work_);
            testing::CapturedConsole screen;
            testing::CapturedStream errorStream;
            CapturedStandardError standardError;
            {
                ConsoleErrorReporter errors(screen.console(), errorStream.file(), false);
                status = runProcess(screen.console(), errors, files, testing::fixedDate);
            }
            said = standardError.text() + errorStream.text();
            fs::current_path(previous);
        }
        EXPECT_TRUE(files.ranOut());
        EXPECT_EQ(status, ExitStatus::Ended);
        EXPECT_EQ(said, one.message);
        expectEarlierOrWhole(before);
        expectACleanRunAfter();
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// The built program under a limit on its memory (ulimit -v, in KiB), found
// by halving: the lowest limit at which it completes on the sample, within
// 64 KiB. Just below it the run cannot complete: it says "out of memory",
// is not killed, and leaves every file whole. (The sanitizers reserve far
// more memory than any such limit allows.)
TEST_F(ProcessLimits, TheProgramUnderAMemoryLimitSaysOutOfMemoryAndLeavesFilesWhole) {
    const auto runUnder = [&](long kib, std::string& said) {
        freshCopy();
        const std::string command = "cd '" + work_.string() + "' && ulimit -v " + std::to_string(kib) + " && '" +
                                    NORVEL_BINARY + "' </dev/null >/dev/null 2>../errors.txt";
        const int status = std::system(command.c_str());
        said = readBytes(folder_.path() / "errors.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string said;
    long enough = 1L << 20;  // 1 GiB
    ASSERT_EQ(runUnder(enough, said), 0) << said;
    long tooLittle = 1024;
    while (enough - tooLittle > 64) {
        const long middle = (enough + tooLittle) / 2;
        (runUnder(middle, said) == 0 ? enough : tooLittle) = middle;
    }
    int reported = 0;
    for (long kib = enough - 64; kib >= enough - 256; kib -= 64) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        const int status = runUnder(kib, said);
        if (status == 0) continue;
        EXPECT_EQ(status, 2) << said;
        EXPECT_NE(said.find(": out of memory ("), std::string::npos) << said;
        if (said.find(": out of memory (") != std::string::npos) ++reported;
        expectEarlierOrWhole(folderBytes(sample_));  // each run starts on a fresh copy
    }
    EXPECT_GT(reported, 0) << "no limit just below the one needed ended the run";
}
#endif

}  // namespace
}  // namespace norvel
