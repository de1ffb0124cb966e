// The built program killed (SIGKILL) at many moments of a run of a folder
// of a few hundred places that had been run before on the same inputs:
// every text output then on disk is its earlier version or the whole new
// one, which here are the same bytes, so each must equal a clean run's;
// none is missing; every table is whole; and a clean run afterwards leaves
// the folder as a clean run does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/bench_folder.h"
#include "run/run_files.h"
#include "support/dbf_fixture.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::folderBytes;
using testing::FolderBytes;
using testing::readBytes;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kKills = 12;
#else
constexpr int kKills = 40;
#endif

// The table's size is its header, the records the header counts and at
// most the end-of-file byte.
bool wholeTable(const std::string& bytes) {
    if (bytes.size() < 32) return false;
    const testing::DbfHeader header = testing::readDbfHeader(bytes);
    const std::size_t size = header.headerLength + header.recordCount * header.recordLength;
    return bytes.size() == size || bytes.size() == size + 1;
}

bool isTable(const std::string& name) { return fs::path(name).extension() == ".dbf"; }

class KilledRun : public ::testing::Test {
protected:
    void SetUp() override {
        bench::BenchSize size;
        size.places = 500;
        bench::writeBenchFolder(ran_, size);
        ASSERT_EQ(testing::runProgram(NORVEL_BINARY, ran_, "</dev/null >/dev/null 2>&1"), 0);
        // A clean run of the folder that had been run: what every kill is
        // compared with, and how long a run takes.
        const fs::path clean = folder_.path() / "clean";
        fs::copy(ran_, clean);
        const Clock::time_point start = Clock::now();
        ASSERT_EQ(testing::runProgram(NORVEL_BINARY, clean, "</dev/null >/dev/null 2>&1"), 0);
        duration_ = Clock::now() - start;
        clean_ = folderBytes(clean);
        fs::remove_all(clean);
    }

    testing::TempFolder folder_;
    const fs::path ran_ = folder_.path() / "ran";
    Clock::duration duration_{};
    FolderBytes clean_;
};

TEST_F(KilledRun, LeavesEveryTextOutputWholeAndEveryTableWhole) {
    const fs::path work = folder_.path() / "work";
    int killedWhileRunning = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const auto moment = duration_ * (kill + 1) / (kKills + 1);
        SCOPED_TRACE("killed after " +
                     std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(moment).count()) +
                     " ms");
        fs::remove_all(work);
        fs::copy(ran_, work);
        const pid_t child = testing::startProgram(NORVEL_BINARY, work);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(moment);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) ++killedWhileRunning;

        const FolderBytes left = folderBytes(work);
        for (const auto& [name, bytes] : clean_) {
            if (name == kCaptureFile) continue;  // made anew by every capture of the run
            const auto found = left.find(name);
            if (found == left.end()) {
                ADD_FAILURE() << name << " is missing";
            } else if (isTable(name)) {
                EXPECT_TRUE(wholeTable(found->second)) << name << " is not whole";
            } else if (fs::path(name).extension() != ".idx") {
                EXPECT_TRUE(found->second == bytes) << name << " is not a clean run's";
            }
        }
        for (const auto& [name, bytes] : left) {
            if (isTable(name)) {
                EXPECT_TRUE(wholeTable(bytes)) << name << " is not whole";
            }
        }

        ASSERT_EQ(testing::runProgram(NORVEL_BINARY, work, "</dev/null >/dev/null 2>&1"), 0);
        EXPECT_EQ(testing::folderDifferences(clean_, folderBytes(work)), "") << "after a clean run";
        if (HasFailure()) return;
    }
    EXPECT_GE(killedWhileRunning, kKills / 2) << "most kills must come while the run works";
}

}  // namespace
}  // namespace norvel
