// Plain file calls and whole-file replacement.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

int filesInFolder() {
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++files;
    return files;
}

bool exists(std::string_view name) {
    bool there = false;
    EXPECT_TRUE(fileExists(systemFiles(), name, there)) << name;
    return there;
}

TEST(PlainFiles, ExistsEraseAndMissingFiles) {
    TempFolder folder;
    writeBytes("a.dbf", "x");
    std::filesystem::create_directory("folder.dbf");
    EXPECT_TRUE(exists("a.dbf"));
    EXPECT_FALSE(exists("b.dbf"));
    EXPECT_FALSE(exists("folder.dbf"));

    EXPECT_TRUE(eraseFile(systemFiles(), "a.dbf"));
    EXPECT_TRUE(eraseFile(systemFiles(), "a.dbf"));  // missing: no error
    EXPECT_FALSE(exists("a.dbf"));

    FileHandle missing;
    EXPECT_FALSE(openFile(systemFiles(), "b.dbf", missing));
    char buffer[4];
    std::size_t got = 1;
    EXPECT_TRUE(readFile(systemFiles(), missing, buffer, sizeof buffer, got));
    EXPECT_EQ(got, 0u);
    std::string contents;
    EXPECT_FALSE(readWholeFile(systemFiles(), "b.dbf", contents));
}

TEST(PlainFiles, ReadAndWriteBytesUnchanged) {
    TempFolder folder;
    writeBytes("old.txt", "a much longer older content");
    FileHandle out;
    ASSERT_TRUE(systemFiles().create("old.txt", false, out));  // truncates
    EXPECT_TRUE(systemFiles().write(out, std::string("a\r\n\x1a\0b", 6)));
    EXPECT_TRUE(systemFiles().write(out, "xyz"));
    EXPECT_TRUE(out.close());
    EXPECT_EQ(readBytes("old.txt"), std::string("a\r\n\x1a\0bxyz", 9));

    FileHandle in;
    ASSERT_TRUE(openFile(systemFiles(), "old.txt", in));
    char buffer[8];
    std::size_t got = 0;
    EXPECT_TRUE(readFile(systemFiles(), in, buffer, 5, got));
    EXPECT_EQ(got, 5u);
    EXPECT_TRUE(readFile(systemFiles(), in, buffer, 8, got));
    EXPECT_EQ(got, 4u);  // fewer at the end
    EXPECT_EQ(std::string(buffer, 4), "bxyz");
    EXPECT_TRUE(readFile(systemFiles(), in, buffer, 8, got));
    EXPECT_EQ(got, 0u);  // none after it
}

// Through a chain of links: the file at its end is replaced, with its
// permissions, and every link stays a link.
TEST(ReplaceFile, ALinkStaysAndTheFileItLeadsToIsReplaced) {
    TempFolder folder;
    using std::filesystem::perms;
    std::filesystem::create_directory("data");
    writeBytes("data/t.dbf", "old bytes");
    std::filesystem::permissions("data/t.dbf", perms::owner_read | perms::owner_write);
    std::filesystem::create_symlink("data/t.dbf", "middle.dbf");
    std::filesystem::create_symlink("middle.dbf", "t.dbf");
    ASSERT_TRUE(replaceFile(systemFiles(), "t.dbf", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink("t.dbf"));
    EXPECT_TRUE(std::filesystem::is_symlink("middle.dbf"));
    EXPECT_EQ(readBytes("data/t.dbf"), "new");
    EXPECT_EQ(std::filesystem::status("data/t.dbf").permissions() & perms::all,
              perms::owner_read | perms::owner_write);
    EXPECT_EQ(filesInFolder(), 3);
}

TEST(ReplaceFile, KeepsPermissionsAndLeavesNoTemporaryFile) {
    TempFolder folder;
    using std::filesystem::perms;
    writeBytes("t.dbf", "old bytes");
    std::filesystem::permissions("t.dbf", perms::owner_read | perms::owner_write);
    ASSERT_TRUE(replaceFile(systemFiles(), "t.dbf", "new"));
    EXPECT_EQ(readBytes("t.dbf"), "new");
    EXPECT_EQ(std::filesystem::status("t.dbf").permissions() & perms::all,
              perms::owner_read | perms::owner_write);
    ASSERT_TRUE(replaceFile(systemFiles(), "fresh.dbf", ""));
    EXPECT_EQ(readBytes("fresh.dbf"), "");
    EXPECT_EQ(filesInFolder(), 2);
}

// Small pieces are gathered and large ones written as they come: the file
// holds every piece in the order written.
TEST(ReplaceFile, SmallAndLargePiecesKeepTheirOrder) {
    TempFolder folder;
    const std::string large(200000, 'L');
    const std::string medium(70000, 'M');
    std::string expected;
    {
        ReplacingFile version(systemFiles(), "t.dbf");
        for (const std::string& piece : {std::string("head"), large, std::string("mid"), medium,
                                         medium, std::string(60000, 's'), std::string("tail")}) {
            version.write(piece);
            expected += piece;
        }
        ASSERT_TRUE(version.commit());
    }
    EXPECT_EQ(readBytes("t.dbf"), expected);
    EXPECT_EQ(filesInFolder(), 1);
}

TEST(ReplaceFile, UncommittedOrFailedVersionLeavesTheOldFile) {
    TempFolder folder;
    writeBytes("t.dbf", "old bytes");
    {
        ReplacingFile version(systemFiles(), "t.dbf");
        ASSERT_TRUE(version.isOpen());
        version.write("half of it");
    }
    EXPECT_EQ(readBytes("t.dbf"), "old bytes");
    EXPECT_EQ(filesInFolder(), 1);

    EXPECT_FALSE(replaceFile(systemFiles(), "missing-folder/t.dbf", "x"));
    std::filesystem::create_directory("d.dbf");
    EXPECT_FALSE(replaceFile(systemFiles(), "d.dbf", "x"));  // cannot replace a folder
    EXPECT_TRUE(std::filesystem::is_directory("d.dbf"));
    EXPECT_EQ(filesInFolder(), 2);
}

// A name that is a link is followed link by link, each relative to the
// folder it lies in; where it leads is a path free of links, relative to the
// working folder while every link text on the way is relative, absolute
// from an absolute one on.
TEST(LinkLookup, EachLinkIsFollowedFromItsOwnFolder) {
    TempFolder folder;
    namespace fs = std::filesystem;
    const std::string here = fs::canonical(".").string();
    fs::create_directories("a/b");
    fs::create_directory("c");
    writeBytes("c/file.txt", "x");
    fs::create_symlink("../../c", "a/b/up");  // relative to a/b
    fs::create_symlink(here + "/a/b/up/file.txt", "chain.txt");
    fs::create_symlink("chain.txt", "first.txt");
    fs::create_symlink("loop2.txt", "loop1.txt");
    fs::create_symlink("loop1.txt", "loop2.txt");
    fs::create_symlink("c/new.txt", "fresh.txt");            // not there yet, its folder is
    fs::create_symlink("nowhere/new.txt", "lost.txt");       // nor its folder
    fs::create_symlink("c/file.txt/x", "through-file.txt");  // a file taken for a folder
    fs::create_symlink("a/b/up/file.txt", "relative.txt");
    const std::string folderName = fs::path(here).filename().string();
    fs::create_symlink("../" + folderName + "/c/file.txt", "above.txt");  // out of the folder and back
    fs::create_symlink("../../c/new.txt", "a/b/fresh-below.txt");

    struct Case {
        const char* name;
        int errorNumber;  // 0: found
        std::string target;
    };
    const Case cases[] = {
        {"first.txt", 0, here + "/c/file.txt"},
        {"loop1.txt", ELOOP, ""},
        {"fresh.txt", ENOENT, "c/new.txt"},
        {"relative.txt", 0, "c/file.txt"},
        {"above.txt", 0, "../" + folderName + "/c/file.txt"},
        {"a/b/fresh-below.txt", ENOENT, "c/new.txt"},
        {"lost.txt", ENOENT, ""},
        {"through-file.txt", ENOTDIR, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileInfo info;
        const Status looked = systemFiles().lookup(c.name, info);
        EXPECT_EQ(looked.ok() ? 0 : looked.errorNumber(), c.errorNumber) << looked.toString();
        EXPECT_TRUE(info.isLink);
        EXPECT_EQ(info.linkTarget, c.target);
        if (looked.ok()) {
            EXPECT_EQ(info.kind, FileKind::Regular);
        }
    }
}

// In a folder several users share (sticky, writable by all), a link is
// followed only when it is the follower's or the folder owner's, as the
// system follows links there. Making another user's link needs root.
TEST(LinkLookup, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's link needs root";
    TempFolder folder;
    namespace fs = std::filesystem;
    writeBytes("precious.txt", "mine");
    fs::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 01777), 0);
    fs::create_symlink("../precious.txt", "shared/theirs.txt");
    ASSERT_EQ(::lchown("shared/theirs.txt", 4321, 4321), 0);
    fs::create_symlink("../precious.txt", "shared/owners.txt");  // the folder owner's: followed

    FileInfo info;
    const Status refused = systemFiles().lookup("shared/theirs.txt", info);
    EXPECT_EQ(refused.errorNumber(), EACCES);
    EXPECT_NE(refused.reason().find("shared/theirs.txt\" lies in a folder shared by several users"),
              std::string::npos)
        << refused.reason();
    EXPECT_TRUE(info.isLink);
    EXPECT_TRUE(systemFiles().lookup("shared/owners.txt", info).ok());
    // Read through it neither: the file it leads to may be one only the
    // running user may read.
    FileHandle handle;
    const Status opened = systemFiles().open("shared/theirs.txt", handle);
    EXPECT_EQ(opened.errorNumber(), EACCES);
    EXPECT_EQ(opened.action(), "open");
    EXPECT_FALSE(handle.isOpen());
    EXPECT_TRUE(systemFiles().open("shared/owners.txt", handle).ok());

    const Status written = replaceFile(systemFiles(), "shared/theirs.txt", "overwritten");
    EXPECT_FALSE(written.ok());
    EXPECT_NE(written.toString().find("cannot write \"shared/theirs.txt\": the symbolic link"), std::string::npos)
        << written.toString();
    EXPECT_EQ(readBytes("precious.txt"), "mine");
    EXPECT_TRUE(fs::is_symlink("shared/theirs.txt"));
}

// A link to a file not there yet, in a folder that is, has the file made
// there; the link stays a link.
TEST(ReplaceFile, ALinkToAFileNotThereYetHasItMadeThere) {
    TempFolder folder;
    std::filesystem::create_directory("elsewhere");
    std::filesystem::create_symlink("elsewhere/out.txt", "out.txt");
    ASSERT_TRUE(replaceFile(systemFiles(), "out.txt", "made"));
    EXPECT_TRUE(std::filesystem::is_symlink("out.txt"));
    EXPECT_EQ(readBytes("elsewhere/out.txt"), "made");
    EXPECT_EQ(filesInFolder(), 2);
}

// Only a regular file is replaced: a named pipe, or a folder, whether named
// or led to by a link, stays what it was, and the failure says what it is.
TEST(ReplaceFile, AnythingButARegularFileStaysAsItIs) {
    TempFolder folder;
    namespace fs = std::filesystem;
    ASSERT_EQ(::mkfifo("pipe", 0644), 0);
    fs::create_directory("folder");
    fs::create_symlink("pipe", "to-pipe.txt");
    fs::create_symlink("folder", "to-folder.txt");
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"pipe", "cannot write \"pipe\": it is a named pipe, not a regular file"},
        {"to-pipe.txt", "cannot write \"to-pipe.txt\": it leads to a named pipe, not a regular file"},
        {"to-folder.txt", "cannot write \"to-folder.txt\": it leads to a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replaceFile(systemFiles(), c.name, "x").toString(), c.message);
        EXPECT_EQ(whatStays(systemFiles(), c.name), "");  // no earlier file to keep
    }
    EXPECT_TRUE(fs::is_fifo("pipe"));
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_TRUE(fs::is_empty("folder"));
    EXPECT_TRUE(fs::is_symlink("to-pipe.txt"));
    EXPECT_EQ(filesInFolder(), 4);
}

}  // namespace
}  // namespace norvel
