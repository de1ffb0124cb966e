// The built program killed (SIGKILL) at many steps of a run of a folder of
// a few hundred places that had been run before on the same inputs, each
// kill after a count of the changes of names the run makes, spread over
// the whole run: every text output then on disk is its earlier version or
// the whole new one, which here are the same bytes, so each must equal a
// clean run's; none is missing; every table is whole; and a clean run
// afterwards leaves the folder as a clean run does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bench/bench_folder.h"
#include "run/run_files.h"
#include "support/dbf_fixture.h"
#include "support/temp_folder.h"
#include "support/watched_run.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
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
        // compared with, and the changes of names the kills are spread over.
        const fs::path clean = folder_.path() / "clean";
        fs::copy(ran_, clean);
        const testing::WatchedRun run = testing::watchRun(NORVEL_BINARY, clean);
        ASSERT_EQ(run.trouble, "");
        ASSERT_EQ(run.status, 0);
        changes_ = run.changes;
        clean_ = folderBytes(clean);
        fs::remove_all(clean);
    }

    testing::TempFolder folder_;
    const fs::path ran_ = folder_.path() / "ran";
    int changes_ = 0;
    FolderBytes clean_;
};

TEST_F(KilledRun, LeavesEveryTextOutputWholeAndEveryTableWhole) {
    const fs::path work = folder_.path() / "work";
    testing::KillSpread kills(kKills, changes_);
    while (kills.more()) {
        SCOPED_TRACE("killed after change " + std::to_string(kills.nextKillAfter()) + " of " +
                     std::to_string(changes_));
        fs::remove_all(work);
        fs::copy(ran_, work);
        const testing::WatchedRun run = testing::watchRun(NORVEL_BINARY, work, kills.nextKillAfter());
        ASSERT_EQ(run.trouble, "");
        kills.note(run);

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
    EXPECT_EQ(kills.shortfall(), "");
}

}  // namespace
}  // namespace norvel
