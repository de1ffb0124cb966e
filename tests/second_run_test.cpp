// The whole run twice in the same folder, on a copy of the sample: the first
// run changes its input tables in place (matrix diagonal, upper-case country
// keys, cleared marks, word counts), and the second must still write the
// same outputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/temp_folder.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempFolder;

// Every file of a folder by name, with its bytes.
using FolderBytes = std::map<std::string, std::string>;

bool isTable(const fs::path& file) { return file.extension() == ".dbf"; }
bool isIndex(const fs::path& file) { return file.extension() == ".idx"; }

// The text files of the folder: outputs, capture and normalised copies.
FolderBytes textFiles(const fs::path& folder) {
    FolderBytes files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || isTable(entry.path()) || isIndex(entry.path())) continue;
        files[entry.path().filename().string()] = readBytes(entry.path());
    }
    return files;
}

// The tables and index files of the folder. A table's date of last update
// (bytes 1 to 3) comes from the clock and is blanked out.
FolderBytes tableFiles(const fs::path& folder) {
    FolderBytes files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!isTable(entry.path()) && !isIndex(entry.path())) continue;
        std::string bytes = readBytes(entry.path());
        if (isTable(entry.path()) && bytes.size() > 4) bytes.replace(1, 3, 3, '\0');
        files[entry.path().filename().string()] = std::move(bytes);
    }
    return files;
}

// Runs the built program in `folder`; its console output goes beside it.
int runIn(const fs::path& folder, const std::string& console) {
    const std::string command = "cd '" + folder.string() + "' && '" + NORVEL_BINARY +
                                "' </dev/null >'" + console + "' 2>&1";
    return std::system(command.c_str());
}

// Names that are equal in both maps but hold different bytes, and names
// that only one of them has.
std::string differences(const FolderBytes& first, const FolderBytes& second) {
    std::string out;
    for (const auto& [name, bytes] : first) {
        const auto other = second.find(name);
        if (other == second.end()) {
            out += name + " only after the first run\n";
        } else if (other->second != bytes) {
            out += name + " differs\n";
        }
    }
    for (const auto& [name, bytes] : second) {
        if (!first.contains(name)) out += name + " only after the second run\n";
    }
    return out;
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
    EXPECT_EQ(differences(first, textFiles(work_)), "");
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
    EXPECT_EQ(differences(first, tableFiles(work_)), "");
}

}  // namespace
}  // namespace norvel
