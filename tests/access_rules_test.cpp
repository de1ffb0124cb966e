// A replaced file keeps what the earlier file had besides its bytes: its
// owner and group where the system lets the run set them, its permission
// bits, its access control list and its extended attributes. A new file
// takes what its folder gives, as any file made there.
#include <gtest/gtest.h>

#include <acl/libacl.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <type_traits>
#include <unistd.h>

#include "platform/files.h"
#include "support/faulty_files.h"
#include "support/other_user.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFiles;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

using AccessList = std::unique_ptr<std::remove_pointer_t<acl_t>, int (*)(void*)>;

// What a file has besides its bytes.
struct AccessState {
    uid_t owner = 0;
    gid_t group = 0;
    unsigned mode = 0;
    std::string accessList;  // "user::rw-,user:65534:rw-,group::r--,mask::rw-,other::r--"
    std::map<std::string, std::string> attributes;  // all but the access control list's

    bool operator==(const AccessState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const AccessState& state) {
    out << "owner " << state.owner << ", group " << state.group << ", mode " << std::oct << state.mode
        << std::dec << ", list " << state.accessList << ", attributes";
    for (const auto& [name, value] : state.attributes) out << " " << name << "=" << ::testing::PrintToString(value);
    return out;
}

std::string accessListText(const fs::path& file) {
    const AccessList list(::acl_get_file(file.c_str(), ACL_TYPE_ACCESS), ::acl_free);
    if (!list) throw std::runtime_error("cannot read the access control list of " + file.string());
    const std::unique_ptr<char, int (*)(void*)> text(
        ::acl_to_any_text(list.get(), nullptr, ',', TEXT_NUMERIC_IDS), ::acl_free);
    return text ? text.get() : "";
}

AccessState accessState(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) throw std::runtime_error("cannot look at " + file.string());
    AccessState state{info.st_uid, info.st_gid, static_cast<unsigned>(info.st_mode & 07777),
                      accessListText(file), {}};
    std::string names(4096, '\0');
    const ssize_t listed = ::listxattr(file.c_str(), names.data(), names.size());
    if (listed < 0) throw std::runtime_error("cannot list the attributes of " + file.string());
    names.resize(static_cast<std::size_t>(listed));
    for (std::size_t start = 0; start < names.size();) {
        const std::size_t end = std::min(names.find('\0', start), names.size());
        const std::string name = names.substr(start, end - start);
        start = end + 1;
        if (name == "system.posix_acl_access") continue;
        std::string value(4096, '\0');
        const ssize_t got = ::getxattr(file.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0) throw std::runtime_error("cannot read " + name + " of " + file.string());
        value.resize(static_cast<std::size_t>(got));
        state.attributes[name] = value;
    }
    return state;
}

void setAccessList(const fs::path& file, const std::string& text, acl_type_t type = ACL_TYPE_ACCESS) {
    const AccessList list(::acl_from_text(text.c_str()), ::acl_free);
    if (!list || ::acl_set_file(file.c_str(), type, list.get()) != 0) {
        throw std::runtime_error("cannot set the list " + text + " on " + file.string() + ": " + std::strerror(errno));
    }
}

void setAttribute(const fs::path& file, const std::string& name, const std::string& value) {
    if (::setxattr(file.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
        throw std::runtime_error("cannot set " + name + " on " + file.string() + ": " + std::strerror(errno));
    }
}

void setOwner(const fs::path& file, uid_t owner, gid_t group) {
    if (::chown(file.c_str(), owner, group) != 0) throw std::runtime_error("cannot chown " + file.string());
}

void setMode(const fs::path& file, unsigned mode) {
    if (::chmod(file.c_str(), static_cast<mode_t>(mode)) != 0) throw std::runtime_error("cannot chmod " + file.string());
}

// Why the folder's file system cannot hold what these tests give a file
// (a list with a named user, a user attribute); empty when it can.
std::string missingSupport(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    writeBytes(probe, "");
    std::string why;
    const AccessList list(::acl_from_text("u::rw-,u:65534:rw-,g::r--,m::rw-,o::r--"), ::acl_free);
    if (::acl_set_file(probe.c_str(), ACL_TYPE_ACCESS, list.get()) != 0) {
        why = std::string("its file system keeps no access control lists: ") + std::strerror(errno);
    } else if (::setxattr(probe.c_str(), "user.probe", "x", 1, 0) != 0) {
        why = std::string("its file system keeps no user attributes: ") + std::strerror(errno);
    }
    fs::remove(probe);
    return why;
}

const std::string nobodyId = std::to_string(testing::unprivilegedUser().uid);

class AccessRules : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = missingSupport(folder_.path()); !why.empty()) {
            GTEST_SKIP() << "the test folder " << folder_.path() << " cannot be used: " << why;
        }
    }
    TempFolder folder_;
};

struct KeptCase {
    const char* what;
    // Makes the earlier file of "t.dbf" (in the current folder, which is
    // new and empty) and gives where it is.
    std::function<fs::path()> prepare;
    // What its access control list is, when the case is about one.
    std::string accessList;
    // Whether it needs an administrator's run (another user's file, a
    // trusted attribute).
    bool administrator = false;
};

fs::path earlierFile(const fs::path& file = "t.dbf") {
    writeBytes(file, "earlier bytes");
    return file;
}

// Whatever the earlier file had besides its bytes, the new version has too,
// and nothing else: the named user keeps the write access it had; the
// owning group does not gain the write access the mask shows; another
// user's file stays that user's, set-id bits and all.
TEST_F(AccessRules, AReplacedFileKeepsEverythingButItsBytes) {
    const KeptCase cases[] = {
        {"a named user may write, the owning group only read",
         [] {
             const fs::path file = earlierFile();
             setAccessList(file, "u::rw-,u:" + nobodyId + ":rw-,g::r--,m::rw-,o::r--");
             return file;
         },
         "user::rw-,user:" + nobodyId + ":rw-,group::r--,mask::rw-,other::r--"},
        {"named users and groups under a narrower mask",
         [] {
             const fs::path file = earlierFile();
             setAccessList(file, "u::rw-,u:" + nobodyId + ":rwx,g::rw-,g:1:r--,m::r--,o::---");
             return file;
         },
         "user::rw-,user:" + nobodyId + ":rwx,group::rw-,group:1:r--,mask::r--,other::---"},
        {"user attributes, one of bytes that are no text, and a trusted one",
         [] {
             const fs::path file = earlierFile();
             setAttribute(file, "user.note", "keep");
             setAttribute(file, "user.bytes", std::string("\0\x01\xff", 3));
             setAttribute(file, "trusted.mark", "administrator's");
             return file;
         },
         "", true},
        {"another user's file with set-id bits (an administrator's run)",
         [] {
             const fs::path file = earlierFile();
             setOwner(file, 1, 1);
             setMode(file, 06764);
             return file;
         },
         "", true},
        {"another user's file with a list and an attribute",
         [] {
             const fs::path file = earlierFile();
             setOwner(file, testing::unprivilegedUser().uid, 1);
             setAccessList(file, "u::rw-,u:1:rw-,g::r--,m::rw-,o::---");
             setAttribute(file, "user.note", "keep");
             return file;
         },
         "user::rw-,user:1:rw-,group::r--,mask::rw-,other::---", true},
        {"a file with permission bits only, in a folder whose default gives more",
         [] {
             const fs::path file = earlierFile();
             setMode(file, 0640);
             setAccessList(".", "u::rwx,u:" + nobodyId + ":rwx,g::rwx,m::rwx,o::rwx", ACL_TYPE_DEFAULT);
             return file;
         },
         "user::rw-,group::r--,other::---"},
        {"a file with a list of its own, in a folder whose default gives another",
         [] {
             const fs::path file = earlierFile();
             setAccessList(file, "u::rw-,g:1:r--,g::---,m::r--,o::---");
             setAccessList(".", "u::rwx,u:" + nobodyId + ":rwx,g::rwx,m::rwx,o::rwx", ACL_TYPE_DEFAULT);
             return file;
         },
         "user::rw-,group::---,group:1:r--,mask::r--,other::---"},
        {"the file a symbolic link leads to",
         [] {
             fs::create_directory("data");
             const fs::path file = earlierFile("data/t.dbf");
             setAccessList(file, "u::rw-,u:" + nobodyId + ":rw-,g::r--,m::rw-,o::r--");
             setAttribute(file, "user.note", "keep");
             fs::create_symlink(file, "t.dbf");
             return file;
         },
         "user::rw-,user:" + nobodyId + ":rw-,group::r--,mask::rw-,other::r--"},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.administrator && ::geteuid() != 0) continue;
        TempFolder folder;
        const fs::path file = c.prepare();
        const AccessState earlier = accessState(file);
        if (!c.accessList.empty()) {
            ASSERT_EQ(earlier.accessList, c.accessList);
        }

        ASSERT_TRUE(replaceFile(systemFiles(), "t.dbf", "new bytes"));
        EXPECT_EQ(readBytes(file), "new bytes");
        EXPECT_EQ(accessState(file), earlier);
        EXPECT_EQ(fs::is_symlink("t.dbf"), file != "t.dbf");
    }
}

// A name with no earlier file makes a file as the system makes any: it
// takes the folder's default list (or, without one, the permission bits
// the process leaves), and nothing is asked of the earlier file.
TEST_F(AccessRules, ANewFileTakesWhatItsFolderGives) {
    for (const bool folderDefault : {false, true}) {
        SCOPED_TRACE(folderDefault ? "a folder with a default list" : "a folder without one");
        TempFolder folder;
        if (folderDefault) {
            setAccessList(".", "u::rwx,u:" + nobodyId + ":rw-,g::r-x,m::rwx,o::---", ACL_TYPE_DEFAULT);
        }
        const int made = ::open("made.dbf", O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(made, 0);
        ::close(made);

        FaultyFiles counting;
        ASSERT_TRUE(replaceFile(counting, "t.dbf", "new bytes"));
        EXPECT_EQ(counting.calls(FileCall::KeepAccess), 0);
        EXPECT_EQ(accessState("t.dbf"), accessState("made.dbf"));
        if (folderDefault) {
            EXPECT_NE(accessState("t.dbf").accessList.find("user:" + nobodyId + ":rw-"), std::string::npos);
        }
    }
}

// The call that keeps them failing: the earlier file stays as it was, bytes
// and list, no temporary file is left, and the failure names the file and
// the reason.
TEST_F(AccessRules, AVersionThatCannotKeepTheListIsNotPutInPlace) {
    const fs::path file = earlierFile();
    setAccessList(file, "u::rw-,u:" + nobodyId + ":rw-,g::r--,m::rw-,o::r--");
    const AccessState earlier = accessState(file);
    for (const int reason : {EPERM, ENOTSUP, ENOSPC}) {
        SCOPED_TRACE(std::strerror(reason));
        FaultyFiles faulty(FileCall::KeepAccess, 1, reason);
        const Status replaced = replaceFile(faulty, "t.dbf", std::string(100000, 'n'));
        ASSERT_TRUE(faulty.failed());
        std::string text = std::strerror(reason);
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        EXPECT_EQ(replaced.toString(), "cannot write \"t.dbf\": " + text);
        EXPECT_EQ(readBytes(file), "earlier bytes");
        EXPECT_EQ(accessState(file), earlier);
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(".")) ++files;
        EXPECT_EQ(files, 1) << "a temporary file is left";
    }
}

// ------------------------------------------------------- whole runs

const fs::path kSample = fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
const fs::path kExpected = fs::path(NORVEL_SOURCE_DIR) / "tests" / "expected" / "sample";

// A folder run once, whose files were then given a list with a named user
// that may write and an owning group that may only read, a user attribute
// and another owner: an administrator's second run keeps all of it, and
// writes what a clean run writes.
TEST_F(AccessRules, AnAdministratorsRunKeepsTheAccessOfEveryFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs an administrator's run to give files to another user";
    if (!fs::exists(kSample / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
    const fs::path work = folder_.path() / "work";
    fs::copy(kSample, work);
    ASSERT_EQ(testing::runProgram(NORVEL_BINARY, work, "</dev/null >/dev/null 2>../first.txt"), 0)
        << readBytes(folder_.path() / "first.txt");
    std::map<std::string, AccessState> earlier;
    for (const char* name : {"words.dbf", "coocc.dbf", "cities.kml", "geo.dbf", "chisq.txt"}) {
        setAccessList(work / name, "u::rw-,u:" + nobodyId + ":rw-,g::r--,m::rw-,o::r--");
        setAttribute(work / name, "user.note", "keep");
        setOwner(work / name, 1, 1);
        earlier[name] = accessState(work / name);
    }
    ASSERT_EQ(testing::runProgram(NORVEL_BINARY, work, "</dev/null >/dev/null 2>../second.txt"), 0)
        << readBytes(folder_.path() / "second.txt");
    for (const auto& [name, state] : earlier) EXPECT_EQ(accessState(work / name), state) << name;
    EXPECT_EQ(testing::folderDifferences(testing::folderBytes(kExpected), testing::folderBytes(work)), "");
}

struct UserRunCase {
    const char* name;
    uid_t owner;
    gid_t group;
    unsigned mode;
    std::string accessList;  // empty: none beyond the permission bits
    bool attribute;          // user.note
    // After the run: the owner and group; for a file not replaced, the
    // earlier bytes that stay.
    uid_t ownerAfter;
    gid_t groupAfter;
    bool replaced;
};

// A user's run sets the group of a file it replaces to the earlier file's
// when the user belongs to it; otherwise the new version is the user's as
// any file the user makes (here in a folder whose files take its group).
// The list and the attributes are kept. An attribute the user may not read
// (a file the user may write but not read) would be lost: that file is
// not replaced, and the write is reported.
TEST_F(AccessRules, AUsersRunKeepsTheGroupsItBelongsToAndWhatItCanRead) {
    if (!testing::canRunAsOtherUser()) GTEST_SKIP() << "needs to run the program as another user";
    if (!fs::exists(kSample / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
    const testing::UserIds user = testing::unprivilegedUser();
    constexpr gid_t kFolderGroup = 1;
    const fs::path work = folder_.path() / "work";
    fs::copy(kSample, work);
    fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    const fs::path errors = folder_.path() / "errors.txt";
    writeBytes(errors, "");
    for (const fs::path& path : {work, errors}) setOwner(path, user.uid, user.gid);
    for (const fs::directory_entry& entry : fs::directory_iterator(work)) setOwner(entry.path(), user.uid, user.gid);
    ASSERT_EQ(testing::runProgramAs(user, NORVEL_BINARY, work, "</dev/null >/dev/null 2>../errors.txt"), 0)
        << readBytes(errors);

    // A file made in the folder now takes the folder's group, not the user's.
    setOwner(work, user.uid, kFolderGroup);
    setMode(work, 02775);
    const UserRunCase cases[] = {
        {"chisq.txt", user.uid, user.gid, 0664, "", false, user.uid, user.gid, true},
        {"cities.kml", user.uid, 0, 0664, "", false, user.uid, kFolderGroup, true},
        {"stata.txt", 0, user.gid, 0666, "", false, user.uid, user.gid, true},
        {"words.dbf", user.uid, user.gid, 0660, "user::rw-,user:1:rw-,group::r--,mask::rw-,other::---", true,
         user.uid, user.gid, true},
        {"rao.txt", 0, 0, 0662, "", true, 0, 0, false},
    };
    std::map<std::string, AccessState> earlier;
    for (const UserRunCase& c : cases) {
        const fs::path file = work / c.name;
        if (!c.replaced) writeBytes(file, "earlier bytes\n");
        setOwner(file, c.owner, c.group);
        setMode(file, c.mode);
        if (!c.accessList.empty()) setAccessList(file, c.accessList);
        if (c.attribute) setAttribute(file, "user.note", "keep");
        earlier[c.name] = accessState(file);
    }
    EXPECT_EQ(testing::runProgramAs(user, NORVEL_BINARY, work, "</dev/null >/dev/null 2>../errors.txt"), 1);
    EXPECT_EQ(readBytes(errors),
              "norvel: error 10: cannot write \"rao.txt\": the new version cannot be given its attribute "
              "\"user.note\": permission denied; an earlier file of that name stays as it was\n");

    testing::FolderBytes expected = testing::folderBytes(kExpected);
    for (const UserRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        AccessState after = earlier[c.name];
        after.owner = c.ownerAfter;
        after.group = c.groupAfter;
        EXPECT_EQ(accessState(work / c.name), after);
        if (!c.replaced) {
            EXPECT_EQ(readBytes(work / c.name), "earlier bytes\n");
            expected[c.name] = "earlier bytes\n";
        }
    }
    EXPECT_EQ(testing::folderDifferences(expected, testing::folderBytes(work)), "");
}

}  // namespace
}  // namespace norvel
