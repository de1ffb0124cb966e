// The run's file list against what a whole run writes: every file a run of
// the sample folder creates or renames (a temporary version taken for the
// file it replaces) is on the list, and every file on the list is written,
// the ones written only with the co-occurrence matrix exactly when it is
// there (an input changed in place only when its values change). A file the run starts to write without adding it to the list would
// leave its temporary versions behind for ever.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/files.h"
#include "run/norvel.h"
#include "run/run_files.h"
#include "support/console_capture.h"
#include "support/fixed_date.h"
#include "support/faulty_files.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;

// The file a name made by the run stands for: a temporary version
// (".NAME.norvel-" and ten letters or digits) stands for the file it replaces.
std::string finalName(const std::string& made) {
    const std::string file = fs::path(made).filename().string();
    const std::string replaced = temporaryVersionTarget(file);
    return replaced.empty() ? file : replaced;
}

// The names a whole run in the folder writes: every name it creates or
// renames to.
std::set<std::string> writtenByARun(const fs::path& folder) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    testing::CapturedConsole screen;
    testing::RecordingReporter errors;
    testing::FaultyFiles files;  // failing nothing, counting every call by file
    const ExitStatus status = runProcess(screen.console(), errors, files, testing::fixedDate, norvel);
    fs::current_path(previous);
    EXPECT_EQ(status, ExitStatus::Completed);
    EXPECT_TRUE(errors.errors.empty());
    std::set<std::string> written;
    for (const FileCall call : {FileCall::Create, FileCall::Rename}) {
        for (const auto& [name, calls] : files.callsByFile(call)) written.insert(finalName(name));
    }
    return written;
}

TEST(RunFiles, AWholeRunWritesExactlyTheListedFiles) {
    const fs::path sample = fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
    if (!fs::exists(sample / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
    for (const bool withMatrix : {true, false}) {
        SCOPED_TRACE(withMatrix ? "with the matrix" : "without the matrix");
        testing::TempFolder folder;
        const fs::path work = folder.path() / "work";
        fs::copy(sample, work);
        if (!withMatrix) fs::remove(work / "coocc.dbf");

        const std::set<std::string> written = writtenByARun(work);
        for (const std::string& name : written) {
            EXPECT_NE(findRunFile(name), nullptr) << name << " is written but not on the list";
        }
        for (const RunFile& file : runFiles()) {
            if (file.when == RunFileWhen::IfChanged) continue;
            const bool expected = withMatrix || file.when == RunFileWhen::Always;
            EXPECT_EQ(written.contains(std::string(file.name)), expected)
                << file.name << (expected ? " is on the list but not written"
                                          : " is written only with the matrix, yet written");
        }
    }
}

TEST(RunFiles, NamesAreListedOnce) {
    std::set<std::string_view> names;
    for (const RunFile& file : runFiles()) EXPECT_TRUE(names.insert(file.name).second) << file.name;
    EXPECT_TRUE(isHeldOutput(kPajekNetwork));
    EXPECT_FALSE(isHeldOutput(kGpsInputFile)) << "a later step reads it";
    EXPECT_FALSE(isHeldOutput("notes.txt"));
}

}  // namespace
}  // namespace norvel
