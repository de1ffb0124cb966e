// The whole run twice in the same folder, on a copy of the sample: the first
// run changes its input tables in place (matrix diagonal, upper-case country
// keys, cleared marks, word counts), and the second must still write the
// same outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::folderDifferences;
using testing::FolderBytes;
using testing::readBytes;
using testing::TempFolder;

bool isTableOrIndex(const std::string& name) {
    const fs::path extension = fs::path(name).extension();
    return extension == ".dbf" || extension == ".idx";
}

// The folder's files (tables without their date) for which `keep` holds.
FolderBytes filesWhere(const fs::path& folder, const std::function<bool(const std::string&)>& keep) {
    FolderBytes files = testing::folderBytes(folder);
    std::erase_if(files, [&](const auto& file) { return !keep(file.first); });
    return files;
}

// The text files of the folder: outputs, capture and normalised copies.
FolderBytes textFiles(const fs::path& folder) {
    return filesWhere(folder, [](const std::string& name) { return !isTableOrIndex(name); });
}

// The tables and index files of the folder.
FolderBytes tableFiles(const fs::path& folder) { return filesWhere(folder, isTableOrIndex); }

// Runs the built program in `folder`; its console output goes beside it.
int runIn(const fs::path& folder, const std::string& console) {
    return testing::runProgram(NORVEL_BINARY, folder, "</dev/null >'" + console + "' 2>&1");
}

class SecondRun : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path sample = fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
        if (!fs::exists(sample / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
        fs::create_directory(work_);
        fs::copy(sample, work_);
    }

    TempFolder folder_;
    const fs::path work_ = folder_.path() / "work";
};

TEST_F(SecondRun, WritesTheSameTextOutputs) {
    ASSERT_EQ(runIn(work_, "../first.txt"), 0) << readBytes(folder_.path() / "first.txt");
    const FolderBytes first = textFiles(work_);
    // Every text output of the run is there, the co-occurrence ones included.
    for (const char* output :
         {"coocc.txt", "cities.kml", "cities2.kml", "network.kml", "inp_gps.txt", "nonconn.txt",
          "cities.paj", "vosview.net", "rao.txt", "ucities.txt", "inp_chsq.txt", "chisq.txt",
          "ztest.txt", "stata.txt", "ri3r.txt", "zperc.txt", "ztest6.txt", "rr6r.txt"}) {
        ASSERT_TRUE(first.contains(output)) << output;
        EXPECT_FALSE(first.at(output).empty()) << output;
    }

    ASSERT_EQ(runIn(work_, "../second.txt"), 0) << readBytes(folder_.path() / "second.txt");
    EXPECT_EQ(folderDifferences(first, textFiles(work_)), "");
}

TEST_F(SecondRun, LeavesTheSameTablesAndIndexes) {
    const FolderBytes inputs = tableFiles(work_);
    ASSERT_EQ(runIn(work_, "../first.txt"), 0) << readBytes(folder_.path() / "first.txt");
    const FolderBytes first = tableFiles(work_);
    // The first run changed its inputs in place, so the second starts from
    // other tables than the first did.
    EXPECT_NE(first.at("coocc.dbf"), inputs.at("coocc.dbf"));
    EXPECT_NE(first.at("vq1.dbf"), inputs.at("vq1.dbf"));

    ASSERT_EQ(runIn(work_, "../second.txt"), 0) << readBytes(folder_.path() / "second.txt");
    EXPECT_EQ(folderDifferences(first, tableFiles(work_)), "");
}

}  // namespace
}  // namespace norvel
