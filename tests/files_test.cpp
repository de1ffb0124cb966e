// Plain file calls and whole-file replacement.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace norvel
