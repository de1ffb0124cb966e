// The whole run with names that are symbolic links: a link to a regular
// file is followed and the file it leads to is replaced, the link stays; a
// link to anything but a regular file leaves that thing as it is; a link
// that would have the run write over a file it reads or writes under
// another name ends the run before any change; in a folder shared by
// several users only the links of the running user and of the folder's
// owner are followed. Temporary versions lie beside the file they replace,
// and the next run removes those an interrupted run left there, and nothing
// else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/other_user.h"
#include "support/temp_folder.h"
#include "support/watched_run.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::folderBytes;
using testing::FolderBytes;
using testing::folderDifferences;
using testing::readBytes;
using testing::TempFolder;
using testing::withoutTableDate;
using testing::writeBytes;

const fs::path kSample = fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
const fs::path kExpected = fs::path(NORVEL_SOURCE_DIR) / "tests" / "expected" / "sample";
constexpr uid_t kThirdUser = 4321;

// Every name in a folder, hidden ones included, with what it is: a regular
// file with its bytes as they are (table dates included), a link with the
// text it holds, a folder, or another kind with its inode and device
// number, so that a node replaced by a file of another kind shows.
FolderBytes snapshot(const fs::path& folder) {
    FolderBytes names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        std::string& what = names[entry.path().filename().string()];
        if (fs::is_symlink(status)) {
            what = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_regular_file(status)) {
            what = "file " + readBytes(entry.path());
        } else if (fs::is_directory(status)) {
            what = "folder";
        } else {
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            what = "node " + std::to_string(info.st_mode) + " " + std::to_string(info.st_ino) + " " +
                   std::to_string(info.st_rdev);
        }
    }
    return names;
}

// The names of the temporary form (".NAME.norvel-" and ten letters or
// digits) in a folder.
bool hasTemporaryForm(const std::string& name) {
    constexpr std::string_view marker = ".norvel-";
    constexpr std::size_t suffix = 10;
    if (name.size() < 2 + marker.size() + suffix || name[0] != '.') return false;
    const std::size_t at = name.size() - suffix - marker.size();
    return name.compare(at, marker.size(), marker) == 0 &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789", at + marker.size()) == std::string::npos;
}

std::set<std::string> temporaryNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (hasTemporaryForm(name)) names.insert(name);
    }
    return names;
}

FolderBytes expectedOutputs() { return folderBytes(kExpected); }

// As folderBytes(), leaving out a name that cannot be followed (a loop of
// links).
FolderBytes reachableBytes(const fs::path& folder) {
    FolderBytes files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code unreachable;
        if (!entry.is_regular_file(unreachable)) continue;
        files[entry.path().filename().string()] = withoutTableDate(readBytes(entry.path()), entry.path());
    }
    return files;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void link(const fs::path& linkPath, const fs::path& leadsTo) { fs::create_symlink(leadsTo, linkPath); }

// A working folder ("work", a copy of the sample) and a folder beside it
// ("elsewhere") for what links lead to, in a fresh temporary folder.
struct Site {
    Site() {
        fs::copy(kSample, work);
        fs::create_directory(elsewhere);
    }

    // The program in the working folder, its errors kept; stopped after the
    // patience, so that a run waiting on a pipe fails rather than blocks.
    int run() const {
        return testing::runProgramWithinPatience(NORVEL_BINARY, work, "</dev/null >/dev/null 2>../errors.txt");
    }
    std::string errors() const { return readBytes(folder.path() / "errors.txt"); }
    // The path a link's target is named by in a message: every link on the
    // way followed.
    std::string absolute(const fs::path& inWork) const {
        return (fs::canonical(inWork.parent_path()) / inWork.filename()).string();
    }

    TempFolder folder;
    const fs::path work = folder.path() / "work";
    const fs::path elsewhere = folder.path() / "elsewhere";
};

class LinkedNames : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kSample / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
    }
};

// ------------------------------------- links to what is no regular file

struct NodeIdentity {
    mode_t kind = 0;
    ino_t inode = 0;
    dev_t rdev = 0;
    bool operator==(const NodeIdentity&) const = default;
};

NodeIdentity identityOf(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return {};
    return {static_cast<mode_t>(info.st_mode & S_IFMT), info.st_ino, info.st_rdev};
}

bool makeDevice(const fs::path& at) {
    // A copy of the null device (1, 3) of the test's own: only an
    // administrator may make one.
    return ::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
}

bool makePipe(const fs::path& at) { return ::mkfifo(at.c_str(), 0644) == 0; }

bool makeSocket(const fs::path& at) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (at.string().size() >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, at.c_str());
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

bool makeFolder(const fs::path& at) {
    fs::create_directory(at);
    writeBytes(at / "kept.txt", "kept\n");
    return true;
}

// Nothing at all: the link leads into a folder that is not there.
bool makeNothing(const fs::path&) { return true; }

// A link back to the output that leads to it: a loop.
bool makeLinkBack(const fs::path& at) {
    fs::create_symlink("../work/nonconn.txt", at);
    return true;
}

struct NodeCase {
    const char* output;
    const char* what;
    std::function<bool(const fs::path&)> make;  // makes the node; false: it cannot be made here
    // What the output is a link to, from the working folder, the node at
    // its end; empty: the output is the node itself.
    std::string leadsTo;
    std::string said;  // after "cannot write \"OUTPUT\": "; empty: whatever the reason
};

// Such an output is neither opened nor replaced (a pipe without a writer
// does not hold the run up), nor is a link on the way: it is reported, the
// run goes on and every other output is the sample's, held outputs and
// captured ones alike.
TEST_F(LinkedNames, AnOutputThatLeadsToNoRegularFileIsLeftAsItIsAndReported) {
    const NodeCase cases[] = {
        {"chisq.txt", "a character device", makeDevice, "../elsewhere/node",
         "it leads to a character device, not a regular file"},
        {"stata.txt", "a named pipe", makePipe, "../elsewhere/node", "it leads to a named pipe, not a regular file"},
        {"rao.txt", "a socket", makeSocket, "../elsewhere/node", "it leads to a socket, not a regular file"},
        {"cities.kml", "a folder", makeFolder, "../elsewhere/node", "it leads to a folder, not a regular file"},
        {"ucities.txt", "a named pipe", makePipe, "", "it is a named pipe, not a regular file"},
        {"nonconn.txt", "a loop of links", makeLinkBack, "../elsewhere/node", "too many levels of symbolic links"},
        {"ri3r.txt", "a file in a folder that is not there", makeNothing, "../elsewhere/missing/node", ""},
    };
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " leads to " + c.what);
        Site site;
        const fs::path node = c.leadsTo.empty() ? site.work / c.output : site.work / c.leadsTo;
        if (!c.make(node)) {
            std::cout << "cannot make " << c.what << " here; case left out\n";
            continue;
        }
        if (!c.leadsTo.empty()) link(site.work / c.output, c.leadsTo);
        const NodeIdentity before = identityOf(node);
        const FolderBytes elsewhere = snapshot(site.elsewhere);

        const int status = site.run();

        const std::string errors = site.errors();
        EXPECT_EQ(status, 1) << errors;
        EXPECT_EQ(occurrences(errors, "norvel: error"), 1u) << errors;
        const std::string said = "cannot write \"" + std::string(c.output) + "\": " + c.said;
        EXPECT_NE(errors.find(said), std::string::npos) << errors;
        EXPECT_TRUE(identityOf(node) == before) << "the node was replaced";
        if (!c.leadsTo.empty()) {
            const fs::path linkPath = site.work / c.output;
            EXPECT_TRUE(fs::is_symlink(linkPath) && fs::read_symlink(linkPath) == c.leadsTo)
                << "the link was replaced";
        }
        EXPECT_EQ(folderDifferences(elsewhere, snapshot(site.elsewhere)), "");
        FolderBytes expected = expectedOutputs();
        expected.erase(c.output);
        EXPECT_EQ(folderDifferences(expected, reachableBytes(site.work)), "");
        EXPECT_EQ(temporaryNames(site.work).size(), 0u);
    }
}

// ------------------------------------------ links between the run's files

struct SharedFileCase {
    const char* what;
    std::function<void(const Site&)> lay;
    // Texts of the one report; "@NAME" stands for the absolute path of NAME
    // in the working folder.
    std::vector<std::string> said;
};

std::string withPaths(const Site& site, std::string text) {
    const std::size_t at = text.find('@');
    if (at == std::string::npos) return text;
    const std::size_t end = text.find('"', at);
    const std::string name = text.substr(at + 1, end - at - 1);
    const fs::path where = name.starts_with("../") ? site.folder.path() / name.substr(3) : site.work / name;
    return text.replace(at, end - at, site.absolute(where));
}

// Each case ends the run (exit 2) with its one report, and leaves every file
// in both folders as it was, byte for byte.
void expectEndedBeforeAnyChange(const std::vector<SharedFileCase>& cases) {
    for (const SharedFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        Site site;
        c.lay(site);
        const FolderBytes work = snapshot(site.work);
        const FolderBytes elsewhere = snapshot(site.elsewhere);

        const int status = site.run();

        const std::string errors = site.errors();
        EXPECT_EQ(status, 2) << errors;
        EXPECT_EQ(occurrences(errors, "norvel: error"), 1u) << errors;
        for (const std::string& text : c.said) {
            const std::string said = withPaths(site, text);
            EXPECT_NE(errors.find(said), std::string::npos) << "no \"" << said << "\" in\n" << errors;
        }
        EXPECT_EQ(folderDifferences(work, snapshot(site.work)), "");
        EXPECT_EQ(folderDifferences(elsewhere, snapshot(site.elsewhere)), "");
    }
}

// A written name that leads to the file of another name the run reads or
// writes would have the run write over its input, or one output over
// another: the run ends before any change, naming both.
TEST_F(LinkedNames, ANameLeadingToTheFileOfAnotherNameOfTheRunEndsItBeforeAnyChange) {
    const std::string ends = "; the run ends before any input is changed";
    const std::vector<SharedFileCase> cases = {
        {"a captured output onto the geocoder file",
         [](const Site& s) { link(s.work / "stata.txt", "geo.txt"); },
         {"cannot write \"stata.txt\": it is a symbolic link to the same file as \"geo.txt\" (\"@geo.txt\"), "
          "which the run reads" + ends}},
        {"a held output onto the table only read",
         [](const Site& s) { link(s.work / "rao.txt", "words2.dbf"); },
         {"cannot write \"rao.txt\": it is a symbolic link to the same file as \"words2.dbf\" (\"@words2.dbf\"), "
          "which the run reads" + ends}},
        {"a held output onto a table changed in place, by a path out and back",
         [](const Site& s) { link(s.work / "ucities.txt", "../work/vq1.dbf"); },
         {"cannot write \"ucities.txt\": it is a symbolic link to the same file as \"vq1.dbf\" (\"@vq1.dbf\"), "
          "which the run reads and changes" + ends}},
        {"a table onto a table changed in place",
         [](const Site& s) { link(s.work / "geo.dbf", "words.dbf"); },
         {"cannot write \"geo.dbf\": it is a symbolic link to the same file as \"words.dbf\" (\"@words.dbf\"), "
          "which the run reads and changes" + ends}},
        {"an output onto the matrix through a link to the working folder",
         [](const Site& s) {
             link(s.folder.path() / "alias", "work");
             link(s.work / "coocc.txt", "../alias/coocc.dbf");
         },
         {"cannot write \"coocc.txt\": it is a symbolic link to the same file as \"coocc.dbf\" (\"@coocc.dbf\"), "
          "which the run reads and changes" + ends}},
        {"an output onto an input by two links",
         [](const Site& s) {
             link(s.elsewhere / "hop", "../work/words2.dbf");
             link(s.work / "rao.txt", "../elsewhere/hop");
         },
         {"cannot write \"rao.txt\": it is a symbolic link to the same file as \"words2.dbf\" (\"@words2.dbf\")"}},
        {"the geocoder file a link to an output",
         [](const Site& s) {
             fs::rename(s.work / "geo.txt", s.work / "inp_gps.txt");
             link(s.work / "geo.txt", "inp_gps.txt");
         },
         {"cannot write \"inp_gps.txt\": \"geo.txt\", which the run reads, is a symbolic link to it "
          "(\"@inp_gps.txt\")" + ends}},
        {"the table only read a link to an output elsewhere",
         [](const Site& s) {
             fs::rename(s.work / "words2.dbf", s.elsewhere / "rao.txt");
             link(s.work / "words2.dbf", "../elsewhere/rao.txt");
             link(s.work / "rao.txt", "../elsewhere/rao.txt");
         },
         {"cannot write \"rao.txt\": it is a symbolic link to the same file as \"words2.dbf\" "
          "(\"@../elsewhere/rao.txt\"), which the run reads" + ends}},
        {"an output onto another output not there yet",
         [](const Site& s) { link(s.work / "cities.kml", "rao.txt"); },
         {"cannot write \"cities.kml\": it is a symbolic link to the same file as \"rao.txt\" (\"@rao.txt\"), "
          "which the run also writes" + ends}},
        {"two outputs onto one file elsewhere",
         [](const Site& s) {
             writeBytes(s.elsewhere / "report.txt", "a report of an earlier day\n");
             link(s.work / "chisq.txt", "../elsewhere/report.txt");
             link(s.work / "nonconn.txt", "../elsewhere/report.txt");
         },
         {"\"chisq.txt\"", "\"nonconn.txt\"", "it is a symbolic link to the same file as",
          "(\"@../elsewhere/report.txt\"), which the run also writes" + ends}},
    };
    expectEndedBeforeAnyChange(cases);
}

// A table, an index or a working file that cannot be written (a name that
// is or leads to no regular file, a link into a folder that is not there)
// would end the run halfway, after its inputs had changed: it ends before
// any change instead, and the name stays what it was.
TEST_F(LinkedNames, AFileTheRunNeedsAndCannotWriteEndsItBeforeAnyChange) {
    const std::string ends = "; the run needs this file for its later steps, so it ends before any input is changed";
    const std::vector<SharedFileCase> cases = {
        {"the capture file a link to a pipe",
         [](const Site& s) {
             ASSERT_EQ(::mkfifo((s.elsewhere / "pipe").c_str(), 0644), 0);
             link(s.work / "temp.txt", "../elsewhere/pipe");
         },
         {"cannot write \"temp.txt\": it leads to a named pipe, not a regular file" + ends}},
        {"a working copy that is a pipe",
         [](const Site& s) { ASSERT_EQ(::mkfifo((s.work / "geo2.txt").c_str(), 0644), 0); },
         {"cannot write \"geo2.txt\": it is a named pipe, not a regular file" + ends}},
        {"an index a link to a folder",
         [](const Site& s) {
             fs::create_directory(s.elsewhere / "folder");
             link(s.work / "word.idx", "../elsewhere/folder");
         },
         {"cannot write \"word.idx\": it leads to a folder, not a regular file" + ends}},
        {"a table a link into a folder that is not there",
         [](const Site& s) { link(s.work / "geo.dbf", "../elsewhere/missing/geo.dbf"); },
         {"cannot write \"geo.dbf\": it is a symbolic link to a folder that is not there" + ends}},
    };
    expectEndedBeforeAnyChange(cases);
}

// Two names the run only reads may lead to one file: nothing is written
// over either, so that is no clash.
TEST_F(LinkedNames, TwoInputsOnlyReadMayShareAFile) {
    Site site;
    fs::rename(site.work / "words2.dbf", site.elsewhere / "words2.dbf");
    fs::remove(site.work / "geo.txt");
    link(site.work / "words2.dbf", "../elsewhere/words2.dbf");
    link(site.work / "geo.txt", "../elsewhere/words2.dbf");

    EXPECT_EQ(site.run(), 1) << site.errors();  // a table read as a geocoder file holds no place
    EXPECT_EQ(site.errors().find("symbolic link"), std::string::npos) << site.errors();
    EXPECT_TRUE(readBytes(site.elsewhere / "words2.dbf") == readBytes(kSample / "words2.dbf"));
}

// A hard link is no shared file: every file the run writes takes its name's
// place by a rename, so the other name keeps the earlier file.
TEST_F(LinkedNames, AnOutputHardLinkedToAnInputLeavesTheInputAsItWas) {
    Site site;
    fs::create_hard_link(site.work / "words2.dbf", site.work / "rao.txt");
    fs::create_hard_link(site.work / "vq1.dbf", site.work / "ucities.txt");
    fs::create_hard_link(site.work / "geo.txt", site.elsewhere / "geo.txt");

    EXPECT_EQ(site.run(), 0) << site.errors();

    EXPECT_EQ(folderDifferences(expectedOutputs(), folderBytes(site.work)), "");
    EXPECT_TRUE(readBytes(site.elsewhere / "geo.txt") == readBytes(kSample / "geo.txt"));
}

// --------------------------------------------------- the user's own links

// Each link is followed, every link on the way; the file at its end gets
// the output's bytes (and keeps its permissions), a file not there yet is
// made where the link leads, and every link stays as it was. Nothing else
// is left beside the files replaced.
TEST_F(LinkedNames, TheUsersOwnLinksAreFollowedAndStay) {
    Site site;
    const fs::path& w = site.work;
    const fs::path& e = site.elsewhere;
    writeBytes(e / "chisq-target.txt", "a report of an earlier day\n");
    fs::permissions(e / "chisq-target.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeBytes(e / "rao-target.txt", "places of an earlier day\n");
    fs::rename(w / "vq1.dbf", e / "vq1.dbf");
    fs::rename(w / "geo.txt", e / "geo.txt");
    const std::map<std::string, fs::path> links = {
        {"chisq.txt", "../elsewhere/chisq-target.txt"},    // there, relative
        {"cities.kml", e / "cities-target.kml"},           // not there yet, absolute
        {"geo.dbf", "../elsewhere/geo-target.dbf"},        // a table, not there yet
        {"rao.txt", "../elsewhere/hop"},                   // through a second link
        {"vq1.dbf", "../elsewhere/vq1.dbf"},               // changed in place
        {"geo.txt", "../elsewhere/geo.txt"},               // read only
        {"temp.txt", "../elsewhere/temp-target.txt"},      // the capture file, removed and made again
    };
    link(e / "hop", "rao-target.txt");
    for (const auto& [name, leadsTo] : links) link(w / name, leadsTo);

    EXPECT_EQ(site.run(), 0) << site.errors();

    // Through the links, the working folder holds the sample's outputs.
    EXPECT_EQ(folderDifferences(expectedOutputs(), folderBytes(w)), "");
    for (const auto& [name, leadsTo] : links) {
        EXPECT_TRUE(fs::is_symlink(w / name)) << name;
        EXPECT_EQ(fs::read_symlink(w / name), leadsTo) << name;
    }
    EXPECT_EQ(fs::read_symlink(e / "hop"), "rao-target.txt");
    const FolderBytes expected = expectedOutputs();
    const FolderBytes targets = folderBytes(e);
    const std::pair<const char*, const char*> outputs[] = {
        {"chisq-target.txt", "chisq.txt"}, {"cities-target.kml", "cities.kml"}, {"geo-target.dbf", "geo.dbf"},
        {"rao-target.txt", "rao.txt"},     {"vq1.dbf", "vq1.dbf"},             {"geo.txt", "geo.txt"},
        {"temp-target.txt", "temp.txt"},
    };
    for (const auto& [target, output] : outputs) {
        EXPECT_FALSE(fs::is_symlink(e / target)) << target;
        EXPECT_TRUE(targets.contains(target) && targets.at(target) == expected.at(output)) << target;
    }
    EXPECT_EQ(fs::status(e / "chisq-target.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(e)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"chisq-target.txt", "cities-target.kml", "geo-target.dbf", "geo.txt",
                                            "hop", "rao-target.txt", "temp-target.txt", "vq1.dbf"}));
    EXPECT_EQ(temporaryNames(w).size(), 0u);
}

// --------------------------------------- kills, and what the next run sweeps

// Outputs linked into "targets" beside the working folder, by relative
// links, so that a copy of both folders keeps them.
const std::pair<const char*, const char*> kLinkedOutputs[] = {
    {"chisq.txt", "chisq-target.txt"},
    {"rao.txt", "rao-target.txt"},
    {"cities.kml", "cities-target.kml"},
    {"geo.dbf", "geo-target.dbf"},
};

void linkOutputs(const fs::path& base) {
    fs::create_directory(base / "targets");
    for (const auto& [name, target] : kLinkedOutputs) link(base / "work" / name, "../targets/" + std::string(target));
}

// Killed at steps spread over a run of a folder run before, with outputs
// linked elsewhere: whatever a kill left, the next run removes every
// temporary version, beside the targets and in the working folder, and
// leaves what a clean run leaves.
TEST_F(LinkedNames, AfterAKilledRunTheNextRunLeavesNoTemporaryVersionBesideTheTargets) {
    constexpr int kKills = 12;
    TempFolder folder;
    const fs::path ran = folder.path() / "ran";
    fs::create_directory(ran);
    fs::copy(kSample, ran / "work");
    linkOutputs(ran);
    ASSERT_EQ(testing::runProgram(NORVEL_BINARY, ran / "work", "</dev/null >/dev/null 2>&1"), 0);

    const auto copyOf = [&](const fs::path& to) {
        fs::remove_all(to);
        fs::copy(ran, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    };
    // A clean run of the folder that had been run: what every kill is
    // compared with, and the changes of names in the working folder that
    // the kills are spread over.
    const fs::path clean = folder.path() / "clean";
    copyOf(clean);
    const testing::WatchedRun cleanRun = testing::watchRun(NORVEL_BINARY, clean / "work");
    ASSERT_EQ(cleanRun.trouble, "");
    ASSERT_EQ(cleanRun.status, 0);
    const FolderBytes cleanWork = folderBytes(clean / "work");
    const FolderBytes cleanTargets = folderBytes(clean / "targets");
    ASSERT_EQ(folderDifferences(expectedOutputs(), cleanWork), "");
    ASSERT_EQ(cleanTargets.size(), std::size(kLinkedOutputs));

    const fs::path round = folder.path() / "round";
    testing::KillSpread kills(kKills, cleanRun.changes);
    while (kills.more()) {
        SCOPED_TRACE("killed after change " + std::to_string(kills.nextKillAfter()) + " of " +
                     std::to_string(cleanRun.changes));
        copyOf(round);
        const testing::WatchedRun run = testing::watchRun(NORVEL_BINARY, round / "work", kills.nextKillAfter());
        ASSERT_EQ(run.trouble, "");
        kills.note(run);
        // A text output is its earlier version or the whole new one: here
        // the same bytes.
        const FolderBytes left = folderBytes(round / "targets");
        for (const char* text : {"chisq-target.txt", "rao-target.txt", "cities-target.kml"}) {
            EXPECT_TRUE(left.contains(text) && left.at(text) == cleanTargets.at(text)) << text;
        }

        ASSERT_EQ(testing::runProgram(NORVEL_BINARY, round / "work", "</dev/null >/dev/null 2>&1"), 0);
        EXPECT_EQ(temporaryNames(round / "work"), std::set<std::string>{});
        EXPECT_EQ(temporaryNames(round / "targets"), std::set<std::string>{});
        EXPECT_EQ(folderDifferences(cleanWork, folderBytes(round / "work")), "");
        EXPECT_EQ(folderDifferences(cleanTargets, folderBytes(round / "targets")), "");
        for (const auto& [name, target] : kLinkedOutputs) {
            EXPECT_TRUE(fs::is_symlink(round / "work" / name)) << name;
        }
        if (HasFailure()) return;
    }
    EXPECT_EQ(kills.shortfall(), "");
}

struct Planted {
    const char* folder;  // "work" or "targets"
    const char* name;
    enum { File, Folder, Link } kind = File;
    bool removed = false;
};

// Only regular files of exactly the temporary form of a name the run
// replaces there are removed: in the working folder those of the run's
// names, beside the targets those of the targets' names. Copies a person
// made by hand (the form of an earlier version of this program among them),
// near misses, and a folder or a link of the form stay.
TEST_F(LinkedNames, TheNextRunRemovesOnlyItsOwnTemporaryVersionsHereAndBesideTheTargets) {
    const Planted planted[] = {
        {"targets", ".chisq-target.txt.norvel-abcdefghij", Planted::File, true},
        {"targets", ".rao-target.txt.norvel-zz99zz99zz", Planted::File, true},
        {"targets", ".chisq-target.txt.norvel-abcdefghi"},
        {"targets", ".chisq-target.txt.norvel-ABCDEFGHIJ"},
        {"targets", ".chisq-target.txt.norvel-abcdefghij.bak"},
        {"targets", "chisq-target.txt.norvel-abcdefghij"},
        {"targets", "chisq-target.txt.new-20240315"},
        {"targets", ".chisq.txt.norvel-abcdefghij"},   // the link's name, not its target's
        {"targets", ".cities2.kml.norvel-abcdefghij"},  // a name not linked here
        {"targets", ".geo-target.dbf.norvel-abcdefghij", Planted::Folder},
        {"targets", ".cities-target.kml.norvel-abcdefghij", Planted::Link},
        {"work", ".geo.dbf.norvel-0123456789", Planted::File, true},
        {"work", ".chisq.txt.norvel-abcdefghij", Planted::File, true},
        {"work", "words.dbf.new-20240315"},
        {"work", "vq1.dbf.new-backup01"},
        {"work", "chisq.txt.new-v2final0"},
        {"work", ".geo.dbf.norvel-012345678"},
        {"work", ".notes.txt.norvel-abcdefghij"},
        {"work", "geo.dbf.norvel-abcdefghij"},
        {"work", ".rao.txt.norvel-abcdefghij", Planted::Folder},
        {"work", ".stata.txt.norvel-abcdefghij", Planted::Link},
    };
    TempFolder folder;
    const fs::path base = folder.path();
    fs::copy(kSample, base / "work");
    linkOutputs(base);
    writeBytes(base / "targets" / "chisq-target.txt", "a report of an earlier day\n");
    writeBytes(base / "kept.txt", "what a planted link leads to\n");
    for (const Planted& p : planted) {
        const fs::path at = base / p.folder / p.name;
        switch (p.kind) {
            case Planted::File: writeBytes(at, std::string("planted as ") + p.name + "\n"); break;
            case Planted::Folder: fs::create_directory(at); break;
            case Planted::Link: link(at, "../kept.txt"); break;
        }
    }
    const FolderBytes work = snapshot(base / "work");
    const FolderBytes targets = snapshot(base / "targets");

    ASSERT_EQ(testing::runProgram(NORVEL_BINARY, base / "work", "</dev/null >/dev/null 2>../errors.txt"), 0)
        << readBytes(base / "errors.txt");

    const FolderBytes workAfter = snapshot(base / "work");
    const FolderBytes targetsAfter = snapshot(base / "targets");
    FolderBytes expected = expectedOutputs();
    for (const Planted& p : planted) {
        SCOPED_TRACE(std::string(p.folder) + "/" + p.name);
        const FolderBytes& before = std::string(p.folder) == "work" ? work : targets;
        const FolderBytes& after = std::string(p.folder) == "work" ? workAfter : targetsAfter;
        if (p.removed) {
            EXPECT_FALSE(after.contains(p.name));
        } else {
            EXPECT_TRUE(after.contains(p.name) && after.at(p.name) == before.at(p.name));
            if (std::string(p.folder) == "work" && p.kind != Planted::Folder) {
                expected[p.name] = readBytes(base / "work" / p.name);
            }
        }
    }
    EXPECT_EQ(readBytes(base / "kept.txt"), "what a planted link leads to\n");
    // Apart from what was planted, the outputs are the sample's.
    EXPECT_EQ(folderDifferences(expected, folderBytes(base / "work")), "");
}

// ------------------------------------------- a folder several users share

// A working folder of the administrator's that every user may write, sticky
// (1777, as /tmp) or not, holding the sample as the unprivileged user's,
// with "mine", a folder of that user's, beside it.
struct SharedSite : Site {
    explicit SharedSite(fs::perms mode) : user(testing::unprivilegedUser()) {
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
        for (const fs::directory_entry& entry : fs::directory_iterator(work)) chownToUser(entry.path());
        fs::permissions(work, mode);
        fs::create_directory(mine);
        chownToUser(mine);
        writeBytes(folder.path() / "errors.txt", "");
        chownToUser(folder.path() / "errors.txt");
    }

    void chownToUser(const fs::path& path) const {
        if (::lchown(path.c_str(), user.uid, user.gid) != 0) throw std::runtime_error("cannot chown " + path.string());
    }
    int runAsUser() const {
        return testing::runProgramAs(user, NORVEL_BINARY, work, "</dev/null >/dev/null 2>../errors.txt");
    }

    testing::UserIds user;
    const fs::path mine = folder.path() / "mine";
};

constexpr fs::perms kSticky = fs::perms::all | fs::perms::sticky_bit;

struct LinkOwnerCase {
    const char* what;
    const char* name;    // the link in the working folder
    const char* target;  // in "mine"
    enum { ThirdUser, FolderOwner, RunningUser } owner;
    bool followed;
    int status;
    std::string said;  // "@" stands for the link's absolute path
};

// The system's rule for such folders, which the run keeps whatever the
// system is set to: a link there is followed only when it is the running
// user's or the folder owner's, so that nobody may lead another user's run
// to that user's files. A link not followed is named; what it leads to, and
// the temporary files beside it, stay as they were.
TEST_F(LinkedNames, InASharedFolderOnlyTheLinksOfTheUserAndOfTheFolderOwnerAreFollowed) {
    if (!testing::canRunAsOtherUser()) GTEST_SKIP() << "needs to run the program as another user";
    const std::string notFollowed =
        "the symbolic link \"@\" lies in a folder shared by several users and belongs to another user, so it is "
        "not followed";
    const LinkOwnerCase cases[] = {
        {"another user's link at an output", "chisq.txt", "target.txt", LinkOwnerCase::ThirdUser, false, 1,
         "cannot write \"chisq.txt\": " + notFollowed},
        {"the folder owner's link at an output", "chisq.txt", "target.txt", LinkOwnerCase::FolderOwner, true, 0, ""},
        {"the user's own link at an output", "chisq.txt", "target.txt", LinkOwnerCase::RunningUser, true, 0, ""},
        {"another user's link at a table changed in place", "vq1.dbf", "vq1.dbf", LinkOwnerCase::ThirdUser, false, 2,
         "cannot open table \"vq1.dbf\": " + notFollowed},
    };
    for (const LinkOwnerCase& c : cases) {
        SCOPED_TRACE(c.what);
        SharedSite site(kSticky);
        const fs::path target = site.mine / c.target;
        const std::string earlier =
            fs::exists(site.work / c.name) ? readBytes(site.work / c.name) : "a report of an earlier day\n";
        fs::remove(site.work / c.name);
        writeBytes(target, earlier);
        site.chownToUser(target);
        const fs::path leftover = site.mine / ("." + std::string(c.target) + ".norvel-abcdefghij");
        writeBytes(leftover, "left by an interrupted run\n");
        site.chownToUser(leftover);
        const fs::path linkPath = site.work / c.name;
        link(linkPath, "../mine/" + std::string(c.target));
        const uid_t owner = c.owner == LinkOwnerCase::ThirdUser     ? kThirdUser
                            : c.owner == LinkOwnerCase::FolderOwner ? 0
                                                                    : site.user.uid;
        ASSERT_EQ(::lchown(linkPath.c_str(), owner, static_cast<gid_t>(-1)), 0);
        const FolderBytes work = snapshot(site.work);

        const int status = site.runAsUser();

        const std::string errors = site.errors();
        EXPECT_EQ(status, c.status) << errors;
        if (!c.said.empty()) {
            std::string said = c.said;
            said.replace(said.find('@'), 1, site.absolute(linkPath));
            EXPECT_NE(errors.find(said), std::string::npos) << "no \"" << said << "\" in\n" << errors;
            EXPECT_EQ(occurrences(errors, "norvel: error"), 1u) << errors;
        } else {
            EXPECT_EQ(errors, "");
        }
        EXPECT_TRUE(fs::is_symlink(linkPath));
        struct stat linkInfo {};
        ASSERT_EQ(::lstat(linkPath.c_str(), &linkInfo), 0);
        EXPECT_EQ(linkInfo.st_uid, owner);
        FolderBytes expected = expectedOutputs();
        if (c.followed) {
            EXPECT_TRUE(withoutTableDate(readBytes(target), target) == expected.at(c.name));
        } else {
            EXPECT_TRUE(readBytes(target) == earlier);
            expected[c.name] = earlier;
        }
        EXPECT_EQ(fs::exists(leftover), !c.followed);
        if (c.status == 2) {
            EXPECT_EQ(folderDifferences(work, snapshot(site.work)), "");
        } else {
            EXPECT_EQ(folderDifferences(expected, folderBytes(site.work)), "");
        }
    }
}

struct SharedTableCase {
    const char* what;
    fs::perms mode;
    int status;
};

// Another user's table that everybody may write (mode 666) may not be
// replaced by a rename in a sticky folder, which is how the run writes it:
// the run ends before it changes any input, the matrix, which it changes
// first, included. In a folder without the sticky bit it may, and the run
// is a clean one.
TEST_F(LinkedNames, AnotherUsersTableInASharedFolderEndsTheRunBeforeAnyInputChanges) {
    if (!testing::canRunAsOtherUser()) GTEST_SKIP() << "needs to run the program as another user";
    // The run changes the matrix of the sample: a change would show.
    ASSERT_NE(readBytes(kSample / "coocc.dbf"), readBytes(kExpected / "coocc.dbf"));
    const SharedTableCase cases[] = {
        {"sticky", kSticky, 2},
        {"not sticky", fs::perms::all, 0},
    };
    for (const SharedTableCase& c : cases) {
        SCOPED_TRACE(c.what);
        SharedSite site(c.mode);
        const fs::path table = site.work / "vq1.dbf";
        ASSERT_EQ(::chown(table.c_str(), 0, 0), 0);
        fs::permissions(table, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
        const FolderBytes work = snapshot(site.work);

        const int status = site.runAsUser();

        const std::string errors = site.errors();
        EXPECT_EQ(status, c.status) << errors;
        if (c.status == 2) {
            EXPECT_NE(errors.find("cannot write table \"vq1.dbf\": permission denied (it lies in a folder shared by "
                                  "several users and belongs to another user; "),
                      std::string::npos)
                << errors;
            EXPECT_NE(errors.find("so it ends before any input is changed"), std::string::npos) << errors;
            EXPECT_EQ(occurrences(errors, "norvel: error"), 1u) << errors;
            EXPECT_EQ(folderDifferences(work, snapshot(site.work)), "");
        } else {
            EXPECT_EQ(errors, "");
            EXPECT_EQ(folderDifferences(expectedOutputs(), folderBytes(site.work)), "");
        }
    }
}

}  // namespace
}  // namespace norvel
