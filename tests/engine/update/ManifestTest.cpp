/*
 * Tests how the update engine handles its input. ProfileFile reads ini-style manifests with
 * case-insensitive names and size limits, and TDownloadInfo turns a manifest into a version,
 * details and an ordered file list. The path helpers expand folder macros and reject local paths
 * outside the allowed folders, and CheckDownloadUrl limits where files may come from.
 * ComputeProgressFigures derives percentages, speed and remaining time from a progress record.
 * ScopedEnvironment redirects the folders and the update address for each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "UpdateTestSupport.h"
#include "engine/update/DownloadInfo.h"
#include "engine/update/DownloadPolicy.h"
#include "engine/update/PathMacros.h"
#include "engine/update/ProfileFile.h"
#include "engine/update/ProgressEx.h"
#include "engine/update/UpdateAddress.h"
#include "engine/update/UpdateError.h"
#include "support/TempProfile.h"

using namespace quenvar;
using namespace quenvar::test;

TEST(ProfileFile, NamesIgnoreCaseAndTheFirstOfANameWins) {
    // The text starts with a UTF-8 byte order mark and a comment line, and neither may hide the
    // first section. The first Version entry wins over the later lowercase duplicate, and its
    // trailing blank is trimmed.
    ProfileFile profile(
        "\xEF\xBB\xBF; comment\n[update]\nVERSION = 2.15.0.1 \nversion=9\n[UPDATE]\nDetails=late\n"
        "[Update]\nDetails=\"quoted text\"\n");
    EXPECT_EQ(profile.ReadString("Update", "Version"), "2.15.0.1");
    EXPECT_EQ(profile.ReadString("uPdAtE", "details", "none"), "none")
        << "the second section of the same name is not read";
    EXPECT_EQ(profile.ReadString("Files", "x", "fallback"), "fallback");
}

TEST(ProfileFile, ValuesAreCutTo2047CharactersAndKeyListsTo16384Bytes) {
    std::string accented;
    for (int i = 0; i < 3000; ++i)
        accented += "\xC3\xA9";  // é, two bytes in UTF-8
    std::string text =
        "[Update]\nDetails=" + std::string(3000, 'x') + "\nNotes=" + accented + "\n[Files]\n";
    for (int i = 0; i < 2000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "file_%04d", i);  // 9 bytes + terminator
        text += std::string(key) + "=https://example.invalid/" + key + "\n";
    }
    ProfileFile profile(text);
    EXPECT_EQ(profile.ReadString("Update", "Details").size(), 2047u);
    // The limit counts characters, not bytes: 2047 two-byte characters leave 4094 bytes.
    EXPECT_EQ(profile.ReadString("Update", "Notes"), accented.substr(0, 2 * 2047));
    // 1 byte for the list's end + 10 bytes per name: 1638 names fit into 16384 bytes.
    auto keys = profile.ReadKeys("files");
    // Names are numbered from zero, so the last one that fits is file_1637, and TDownloadInfo sees
    // the same cut list.
    ASSERT_EQ(keys.size(), 1638u);
    EXPECT_EQ(keys.back(), "file_1637");
    EXPECT_EQ(TDownloadInfo::Parse(text).Lines.size(), 1638u);
}

TEST(DownloadInfo, ParsesFilesInOrderAndTurnsDoubleBarsIntoLineBreaks) {
    TDownloadInfo info = TDownloadInfo::Parse(ManifestText(
        "2.15.0.1", "Faster polls.||Fixed the chart.",
        {{"%Temp%\\quenvar\\notes.txt", "https://h/a=b"}, {"setup.deb", "https://h/setup.deb"}}));
    EXPECT_EQ(info.Version, "2.15.0.1");
    EXPECT_EQ(info.DetailsText(), "Faster polls.\nFixed the chart.");
    ASSERT_EQ(info.Lines.size(), 2u);
    EXPECT_EQ(info.LocalPath(0), "%Temp%\\quenvar\\notes.txt");
    EXPECT_EQ(info.Url(0), "https://h/a=b") << "only the first '=' separates";
    EXPECT_EQ(info.LocalPath(1), "setup.deb");
}

class PathMacrosTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Temp and cache are pointed into the temporary profile. The trailing slash on tmp/ must
        // not double in the expanded paths.
        environment_.Set("TMPDIR", profile_.Path("tmp/"));
        environment_.Set("XDG_CACHE_HOME", profile_.Path("cache"));
    }
    TempProfile profile_;
    ScopedEnvironment environment_;
};

TEST_F(PathMacrosTest, ExpandsTheFirstMatchingMacroInAnyCase) {
    const std::string cwd = std::filesystem::current_path().string();
    const std::string home = profile_.Home();
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {"%temp%\\new folder\\setup.deb", profile_.Path("tmp/new folder/setup.deb")},
        {"%TEMP%/a/%Temp%/b", profile_.Path("tmp/a") + profile_.Path("tmp/b")},
        {"%AppData%/x.ini", profile_.ConfigHome() + "/x.ini"},
        {"%Internet_Cache%/y", profile_.Path("cache/y")},
        {"%Common_Startup%/quenvar.desktop", profile_.ConfigHome() + "/autostart/quenvar.desktop"},
        {"%StartMenu%/q.desktop", profile_.DataHome() + "/applications/q.desktop"},
        {"%Windows%/w.txt", home + "/w.txt"},
        {"%Templates%/t", home + "/Templates/t"},
        {"setup.deb", cwd + "/setup.deb"},
        {"%Unknown%/z", cwd + "/%Unknown%/z"},
        {"%Temp%/a/./b/../c", profile_.Path("tmp/a/c")},
    };
    // Backslashes become slashes, and each occurrence of a macro is replaced, so the second row
    // yields two temp paths joined. Macros without a mapping stay literal, relative paths are
    // joined to the working folder, and . and .. are resolved.
    for (const Case& c : cases)
        EXPECT_EQ(ExpandPathMacros(c.path), c.expected) << c.path;
    // The mapping table holds 25 entries, with Temp as the third.
    EXPECT_EQ(DirectoryMappings.size(), 25u);
    EXPECT_STREQ(DirectoryMappings[2].Name, "Temp");
}

TEST_F(PathMacrosTest, RefusesLocalPathsOutsideTheAllowedFolders) {
    std::filesystem::create_directories(profile_.Path("tmp"));
    // A link inside the temp folder that points to /etc must be refused just like /etc itself.
    std::filesystem::create_symlink("/etc", profile_.Path("tmp/etc-link"));
    // Absolute system paths, .. escapes in either slash style, the bare temp folder and the empty
    // path are all refused.
    const char* refused[] = {
        "/etc/cron.d/quenvar",
        "%Temp%/../../etc/passwd",
        "..\\outside.txt",
        "%Temp%/etc-link/passwd",
        "%Temp%/",
        "",
        "/usr/local/bin/quenvar",
    };
    for (const char* path : refused)
        EXPECT_THROW(CheckLocalPath(path, ExpandPathMacros(path)), UpdateError) << path;

    // The Personal macro, a bare file name in the working folder, the update folder and a file
    // under the home's Downloads folder are accepted.
    const std::string accepted[] = {
        "%Temp%/quenvar/setup.deb",
        "%Personal%/notes.txt",
        "setup.deb",
        UpdateFolder() + "/quenvar.deb",
        profile_.Home() + "/Downloads/q.deb",
    };
    for (const std::string& path : accepted)
        EXPECT_NO_THROW(CheckLocalPath(path, ExpandPathMacros(path))) << path;
}

// The addresses are only parsed: nothing is sent anywhere.
TEST(DownloadPolicy, AcceptsHttpsAndLoopbackHttpOnly) {
    struct Case {
        const char* url;
        bool accepted;
    } cases[] = {
        {"https://www.ostrel-software.com/download/quenvar.inf", true},
        {"HTTPS://mirror.example/q.deb", true},
        {"http://127.0.0.1:8080/q.inf", true},
        {"http://127.3.4.5/q.inf", true},
        {"http://[::1]:81/q.inf", true},
        {"http://localhost/q.inf", true},
        {"http://www.ostrel-software.com/download/quenvar.inf", false},
        {"http://127.0.0.1.example.com/q.inf", false},
        {"http://10.0.0.1/q.inf", false},
        {"ftp://127.0.0.1/q.inf", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const Case& c : cases) {
        if (c.accepted)
            EXPECT_NO_THROW(CheckDownloadUrl(c.url)) << c.url;
        else
            EXPECT_THROW(CheckDownloadUrl(c.url), UpdateError) << c.url;
    }
}

TEST(UpdateAddress, DefaultsToTheHomePageAndFollowsTheVariable) {
    ScopedEnvironment environment;
    // An empty variable counts as unset and yields the built-in address.
    environment.Set(kUpdateUrlVariable, "");
    EXPECT_EQ(UpdateManifestUrl(), "https://www.ostrel-software.com/download/quenvar.inf");
    environment.Set(kUpdateUrlVariable, "http://127.0.0.1:9/mirror/quenvar.inf");
    EXPECT_EQ(UpdateManifestUrl(), "http://127.0.0.1:9/mirror/quenvar.inf");
}

TEST(ProgressFigures, FollowTheProgressRecord) {
    // In the wrap case, 32-bit arithmetic gives 704 + (4294967296 - 4294967000) = 1000 ms elapsed,
    // so 3000 received means 3 per ms. With the total size unknown, the remaining time is 0 rather
    // than the unknown marker.
    struct Case {
        TProgressEx progress;
        uint32_t now;
        TProgressFigures expected;
    } cases[] = {
        // Nothing received yet: the speed is 0 and the remaining time unknown.
        {{1000, 2, 5000, 0, 3000, 0}, 1500, {0, 0, kUnknownRemnantTime, 0}},
        // No time elapsed: speed 0 as well.
        {{1000, 2, 5000, 10, 3000, 10}, 1000, {0, 0, kUnknownRemnantTime, 0}},
        // 2500 of 5000 bytes in 500 ms: 5 bytes/ms, 1000 ms in all, 0 s left after truncation.
        {{1000, 2, 5000, 2500, 3000, 500}, 1500, {16, 50, 0, 5}},
        // 20000 of 1000000 bytes in 1000 ms: 20 bytes/ms, (50000 - 1000) / 1000 = 49 s.
        {{0, 1, 1000000, 20000, 1000000, 20000}, 1000, {2, 2, 49, 20}},
        // Unknown sizes give 0 percent; the tick count may have wrapped.
        {{4294967000u, 1, 0, 3000, -1, 3000}, 704, {0, 0, 0, 3}},
    };
    for (const Case& c : cases) {
        TProgressFigures figures = ComputeProgressFigures(c.progress, c.now);
        EXPECT_EQ(figures.SingleProgress, c.expected.SingleProgress);
        EXPECT_EQ(figures.MultiProgress, c.expected.MultiProgress);
        EXPECT_EQ(figures.Speed, c.expected.Speed);
        EXPECT_EQ(figures.RemnantTime, c.expected.RemnantTime) << "speed " << figures.Speed;
    }
}
