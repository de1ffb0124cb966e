// The folder the run works in, wherever it is: moved away under the run
// (`mv work moved`) with something else made at its old name, or nested
// deeper than the system's limit on a path. The run writes every file into
// the folder it started in, the same files a clean run writes, and nothing
// at the old name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
using testing::folderDifferences;
using testing::readBytes;
using testing::TempFolder;

const fs::path kSample = fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
const fs::path kExpected = fs::path(NORVEL_SOURCE_DIR) / "tests" / "expected" / "sample";

// Every name in a folder with its bytes (none for what is no regular file)
// and its inode: a file replaced by a new version has another inode even
// when its bytes stay the same.
struct Entry {
    std::string bytes;
    ino_t inode = 0;
    bool operator==(const Entry&) const = default;
};
std::map<std::string, Entry> entries(const fs::path& folder) {
    std::map<std::string, Entry> all;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0) ADD_FAILURE() << "cannot look at " << entry.path();
        all[entry.path().filename().string()] =
            Entry{S_ISREG(info.st_mode) ? readBytes(entry.path()) : std::string(), info.st_ino};
    }
    return all;
}

// Another project's folder, run before: the sample's inputs and outputs,
// so that every name the run writes is there, and fewer places in its
// "geo.txt", so that a run that read it would write other results.
void makeAnotherProject(const fs::path& folder) {
    fs::copy(kExpected, folder);
    const std::string places = readBytes(folder / "geo.txt");
    std::size_t cut = places.size() / 2;
    cut = places.find('\n', cut);
    testing::writeBytes(folder / "geo.txt", places.substr(0, cut == std::string::npos ? places.size() : cut + 1));
}

enum class AtOldName { Nothing, EmptyFolder, AnotherProject };

struct MoveCase {
    const char* what;
    AtOldName made;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr long kMoments = 6;
#else
constexpr long kMoments = 12;
#endif

// The folder is moved at the k-th file call of the run, for calls spread
// evenly over a clean run's calls from the first to the last: moments
// counted in file calls, not in time.
TEST(MovedWorkingFolder, TheRunWritesAllItWritesIntoTheFolderItStartedInAndNothingAtTheOldName) {
    if (!fs::exists(kSample / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
    TempFolder folder;
    const fs::path work = folder.path() / "work";
    const fs::path moved = folder.path() / "moved";
    const testing::FolderBytes expected = folderBytes(kExpected);

    fs::copy(kSample, work);
    FaultyFiles counting;
    const testing::FolderRun clean = testing::runInFolder(work, counting);
    ASSERT_EQ(clean.status, ExitStatus::Completed) << clean.errors;
    const long total = counting.allCalls();
    ASSERT_GT(total, kMoments);

    const MoveCase cases[] = {
        {"nothing made at the old name", AtOldName::Nothing},
        {"an empty folder made at the old name", AtOldName::EmptyFolder},
        {"another project's folder put at the old name", AtOldName::AnotherProject},
    };
    for (const MoveCase& c : cases) {
        for (long i = 0; i < kMoments; ++i) {
            const long k = 1 + i * (total - 1) / (kMoments - 1);
            SCOPED_TRACE(std::string(c.what) + ", at file call " + std::to_string(k) + " of " +
                         std::to_string(total));
            fs::remove_all(work);
            fs::remove_all(moved);
            fs::copy(kSample, work);
            std::map<std::string, Entry> atOldName;
            FaultyFiles files;
            files.beforeCall(k, [&] {
                fs::rename(work, moved);
                if (c.made == AtOldName::EmptyFolder) fs::create_directory(work);
                if (c.made == AtOldName::AnotherProject) makeAnotherProject(work);
                if (c.made != AtOldName::Nothing) atOldName = entries(work);
            });

            const testing::FolderRun run = testing::runInFolder(work, files);

            ASSERT_TRUE(fs::is_directory(moved)) << "the folder was not moved";
            EXPECT_EQ(run.status, ExitStatus::Completed) << run.errors;
            EXPECT_EQ(run.errors, "");
            EXPECT_EQ(folderDifferences(expected, folderBytes(moved)), "");
            if (c.made == AtOldName::Nothing) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(work))) << "something was made at the old name";
            } else {
                EXPECT_TRUE(entries(work) == atOldName) << "the folder at the old name was changed";
            }
        }
    }
}

// Folders nested `levels` deep below the current one, each named `name`,
// made and entered by relative steps (a path that long cannot be named
// whole); removed when it goes, from the folder it was made in, which is
// made the current one again.
class DeepFolder {
public:
    DeepFolder(fs::path top, std::string name, int levels) : top_(std::move(top)), name_(std::move(name)) {
        for (int level = 0; level < levels; ++level) {
            if (::mkdir(name_.c_str(), 0755) != 0 || ::chdir(name_.c_str()) != 0) {
                throw std::runtime_error("cannot make the folder at level " + std::to_string(level));
            }
        }
    }
    ~DeepFolder() {
        // rm walks the folders by relative names too.
        if (::chdir(top_.c_str()) != 0 || std::system(("rm -rf -- '" + name_ + "'").c_str()) != 0) {
            std::fprintf(stderr, "cannot remove the deep folder %s in %s\n", name_.c_str(), top_.c_str());
        }
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

private:
    fs::path top_;
    std::string name_;
};

// The built program in a folder whose path is longer than the system lets
// a path be (4,096 bytes), although each name in it is short: it writes
// what it writes anywhere.
TEST(DeepWorkingFolder, ARunInAFolderNestedDeeperThanThePathLimitWritesWhatACleanRunWrites) {
    if (!fs::exists(kSample / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
    TempFolder folder;
    const std::string name(200, 'd');
    constexpr int kLevels = 22;
    {
        DeepFolder deep(folder.path(), name, kLevels);
        std::string path = folder.path().string();
        for (int level = 0; level < kLevels; ++level) path += "/" + name;
        errno = 0;
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
        EXPECT_EQ(errno, ENAMETOOLONG) << "the folder can be named by its path";
        for (const fs::directory_entry& input : fs::directory_iterator(kSample)) {
            fs::copy_file(input.path(), input.path().filename());  // into the current folder
        }

        // Started without a shell, which may refuse to enter a folder it
        // cannot name.
        const pid_t run = testing::startProgram(NORVEL_BINARY, ".");
        ASSERT_GT(run, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(run, &status, 0), run);

        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "exit status 0: completed with no error reported";
        EXPECT_EQ(folderDifferences(folderBytes(kExpected), folderBytes(".")), "");
    }
    EXPECT_FALSE(fs::exists(folder.path() / name));
}

}  // namespace
}  // namespace norvel
