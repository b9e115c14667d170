/*
 * Tests small platform helpers: GUID strings, the version text, folder lookup from XDG variables,
 * and atomic writing and block copying of files in a temporary folder per process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "platform/FileUtil.h"
#include "platform/Guid.h"
#include "platform/SpecialFolders.h"
#include "platform/Version.h"

using namespace quenvar;

TEST(Guid, RegistryFormUpperCaseAndUnique) {
    // The registry form is upper case in braces, 38 characters long. The fixed 4 and the 8, 9, A
    // or B mark a version 4 GUID and its variant.
    std::regex form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string guid = NewGuidString();
        ASSERT_EQ(guid.size(), 38u);
        ASSERT_TRUE(std::regex_match(guid, form)) << guid;
        seen.insert(guid);
    }
    // A thousand calls must give a thousand distinct values.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Version, FourPartsWithMajorFirst) {
    std::regex form("^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$");
    EXPECT_TRUE(std::regex_match(FileVersion(), form)) << FileVersion();
    EXPECT_EQ(std::to_string(MajorVersion()), FileVersion().substr(0, FileVersion().find('.')));
}

TEST(SpecialFolders, AddBackslashAppendsTheSeparatorOnce) {
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/data"), "/data/");
    EXPECT_EQ(AddBackslash("/data/"), "/data/");
}

TEST(SpecialFolders, XdgVariablesAreHonoured) {
    // A trailing slash on the config value is dropped in the result.
    setenv("XDG_CONFIG_HOME", "/tmp/q-config/", 1);
    setenv("XDG_DATA_HOME", "/tmp/q-data", 1);
    EXPECT_EQ(SpecialFolderPath(CSIDL_APPDATA), "/tmp/q-config");
    EXPECT_EQ(SpecialFolderPath(CSIDL_COMMON_APPDATA), "/tmp/q-data");
    EXPECT_EQ(CommonDataFolder(), "/tmp/q-data/Ostrel Software/Quenvar");
    EXPECT_EQ(UserConfigFolder(), "/tmp/q-config/Ostrel Software/Quenvar");
    // A relative value is not a valid XDG folder: the home fallback applies.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/dba", 1);
    EXPECT_EQ(SpecialFolderPath(CSIDL_COMMON_APPDATA), "/home/dba/.local/share");
    // An unknown folder id gives an empty string.
    EXPECT_EQ(SpecialFolderPath(0x7777), "");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
}

class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps parallel runs apart, and anything left from an earlier
        // run is removed first.
        folder_ = std::filesystem::temp_directory_path() /
                  ("quenvar-fileutil-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path folder_;
};

TEST_F(FileUtilTest, AtomicWriteCreatesFoldersAndIsPrivate) {
    std::string path = (folder_ / "a" / "b" / "secret.txt").string();
    WriteFileAtomically(path, "first");
    // The second write must replace an existing file.
    WriteFileAtomically(path, "second");
    EXPECT_EQ(ReadWholeFile(path), "second");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "a" / "b"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(FileUtilTest, CopyFileBlocksCopiesAcrossBlockBoundaries) {
    std::filesystem::create_directories(folder_);
    // Twice 40960 bytes plus 17, so the copy ends with a partial block. The value i * 7 fills it
    // with a repeating byte pattern that includes zero bytes.
    std::string content(40960 * 2 + 17, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    std::string source = (folder_ / "src").string(), target = (folder_ / "dst").string();
    WriteFileAtomically(source, content);
    // The target already holds other content, so the copy must replace it whole.
    WriteFileAtomically(target, "old content that is longer than nothing");
    CopyFileBlocks(source, target);
    EXPECT_EQ(ReadWholeFile(target), content);
    // A missing source throws FileError.
    EXPECT_THROW(CopyFileBlocks((folder_ / "missing").string(), target), FileError);
}
