/*
 * Drives TUpgrader against a loopback HTTP test server and checks what CheckForUpdate,
 * GetRemoteFileSize and Start leave behind: files in the temporary folder, the server's request
 * log, the recorded callbacks and the returned outcome. Each test serves files and a manifest
 * built by ManifestText, then runs the upgrader either on the test thread or on a worker thread
 * that the test halts with Stop. The fixture's callbacks append "begin", "end" and "finish" lines
 * to events_, so the order of the callbacks can be compared as a plain list. Downloads still in
 * progress are found by the ".~dl-" fragment in file names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "UpdateTestSupport.h"
#include "engine/update/UpdateError.h"
#include "engine/update/Upgrader.h"
#include "support/HttpTestServer.h"
#include "support/TempProfile.h"

using namespace quenvar;
using namespace quenvar::test;
namespace fs = std::filesystem;

namespace {

// Returns the whole file as bytes. A path that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    // Parent folders are created first, so a test can place a file in a folder that does not exist
    // yet.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Files in a folder tree whose names show a download in progress.
std::vector<std::string> PartialFiles(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ignored;
    // With the error_code overload, a missing folder ends the loop at once instead of throwing.
    // This lets a check run after the tree was removed, where it returns an empty list.
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
        if (entry.path().filename().string().find(".~dl-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

}  // namespace

// An upgrader pointed at a manifest on a loopback HTTP server, in a temporary profile whose
// temporary folder is <profile>/tmp. Any request for another host is sent to the test server
// as a proxy request, so a refusal that failed shows up in its log instead of leaving the machine.
class UpgraderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TMPDIR is set before any upgrader call, and the tests expect %Temp% entries in a
        // manifest to land under <profile>/tmp.
        environment_.Set("TMPDIR", profile_.Path("tmp"));
        // Every proxy variable points at the test server, while NO_PROXY exempts loopback.
        // Requests for the server itself therefore go direct, and only requests for other hosts
        // reach its log as proxy requests.
        const std::string trap = "http://127.0.0.1:" + std::to_string(server_.Port());
        for (const char* name :
             {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            environment_.Set(name, trap);
        environment_.Set("NO_PROXY", "127.0.0.1,localhost");
        environment_.Set("no_proxy", "127.0.0.1,localhost");
        // Tests such as fs::is_empty(Temp()) need the folder to exist before anything is
        // downloaded.
        fs::create_directories(Temp());

        upgrader_.UpdateInfoURL = server_.Url("download/quenvar.inf");
        upgrader_.CurrentVersion = "2.15.0.0";
        // Each entry is "begin " or "end " followed by the local path. A later test strips the
        // four-character "end " prefix to recover the path.
        upgrader_.OnFileBegin = [this](const std::string&, const std::string& local, int64_t) {
            events_.push_back("begin " + local);
        };
        upgrader_.OnFileEnd = [this](const std::string&, const std::string& local, int64_t) {
            events_.push_back("end " + local);
        };
        upgrader_.OnFinish = [this] { events_.push_back("finish"); };
    }

    void ServeManifest(const std::vector<std::pair<std::string, std::string>>& files,
                       const std::string& version = "2.15.0.1") {
        // Serving again at the same path replaces the previous manifest, so a looping test can
        // change it for each case.
        server_.Serve("download/quenvar.inf", ManifestText(version, "Notes", files));
    }

    std::string Temp(const std::string& relative = "") const {
        return profile_.Path("tmp") + (relative.empty() ? "" : "/" + relative);
    }

    bool SawRequestFor(const std::string& fragment) const {
        // Matches a fragment against each logged request line. Tests look for fragments made of
        // method, path and cache directive, such as "HEAD /file.bin no-cache".
        auto requests = server_.Requests();
        return std::any_of(requests.begin(), requests.end(), [&](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        });
    }

    TempProfile profile_;
    ScopedEnvironment environment_;
    HttpTestServer server_;
    TUpgrader upgrader_;
    std::vector<std::string> events_;
};

TEST_F(UpgraderTest, CheckComparesTheVersionAsAString) {
    struct Case {
        const char* latest;
        bool update;
    } cases[] = {{"2.15.0.0", false}, {"2.15.0.1", true}, {"2.14", true}, {"2.15.0.0 ", false}};
    for (const Case& c : cases) {
        ServeManifest({{"%Temp%/setup.deb", server_.Url("setup.deb")}}, c.latest);
        TDownloadInfo target;
        EXPECT_EQ(upgrader_.CheckForUpdate(&target), c.update) << c.latest;
        // Lines is filled only when an update is found; one manifest entry gives one line.
        EXPECT_EQ(target.Lines.size(), c.update ? 1u : 0u);
        // The upgrader is left stopped after every check, whether or not an update was found.
        EXPECT_TRUE(upgrader_.Stopped());
    }
    EXPECT_EQ(upgrader_.LatestVersion, "2.15.0.0") << "a value is trimmed";
}

TEST_F(UpgraderTest, CheckReportsDetailsAndRevalidatesCaches) {
    server_.Serve("download/quenvar.inf",
                  ManifestText("2.16.0.0", "One.||Two.", {{"a.deb", server_.Url("a.deb")}}));
    ASSERT_TRUE(upgrader_.CheckForUpdate());
    EXPECT_EQ(upgrader_.LatestVersion, "2.16.0.0");
    // The notes text comes back verbatim, including the "||" separator.
    EXPECT_EQ(upgrader_.Info, "One.||Two.");
    EXPECT_TRUE(SawRequestFor("GET /download/quenvar.inf no-cache"));
    // The manifest is read without leaving a copy in the temporary folder.
    EXPECT_TRUE(fs::is_empty(Temp())) << "the fetched manifest is not kept";
}

TEST_F(UpgraderTest, CheckWithoutFilesOrWithoutManifest) {
    // The version differs from CurrentVersion, yet a manifest with no file entries still reports
    // no update.
    server_.Serve("download/quenvar.inf", "[Update]\nVersion=9.0\n");
    EXPECT_FALSE(upgrader_.CheckForUpdate()) << "a manifest without files offers nothing";

    // A path the server does not serve must make CheckForUpdate throw UpdateError with this fixed
    // text. The upgrader is checked to be stopped afterwards too.
    upgrader_.UpdateInfoURL = server_.Url("missing/quenvar.inf");
    try {
        upgrader_.CheckForUpdate();
        FAIL() << "a missing manifest must raise";
    } catch (const UpdateError& error) {
        EXPECT_STREQ(error.what(), "The update server could not be resolved.");
    }
    EXPECT_TRUE(upgrader_.Stopped());
}

TEST_F(UpgraderTest, RemoteSizeComesFromHeadWith200AndANumericLength) {
    // The path prefixes (nolength/, badlength/, status/N/) make the server answer the HEAD request
    // differently. Only the plain 200 answer with a numeric Content-Length gives 1234; every other
    // case, 204 included, gives -1.
    server_.Serve("file.bin", std::string(1234, 'x'));
    struct Case {
        std::string path;
        int64_t size;
    } cases[] = {
        {"file.bin", 1234},          {"nolength/file.bin", -1},   {"badlength/file.bin", -1},
        {"status/404/file.bin", -1}, {"status/500/file.bin", -1}, {"status/204/file.bin", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(upgrader_.GetRemoteFileSize(server_.Url(c.path)), c.size) << c.path;
    EXPECT_TRUE(SawRequestFor("HEAD /file.bin no-cache"));
}

TEST_F(UpgraderTest, DownloadsEveryFileIntoAMissingTempFolderWrittenInLowerCase) {
    server_.Serve("notes.txt", "release notes");
    server_.Serve("setup.deb", std::string(200000, 's'));
    // The two entries spell %temp% in different case and use backslashes and forward slashes. Both
    // must resolve under Temp() with forward slashes, and the folders fresh and fresh/deeper do
    // not exist beforehand.
    ServeManifest({{"%temp%\\fresh\\notes.txt", server_.Url("notes.txt")},
                   {"%TEMP%/fresh/deeper/setup.deb", server_.Url("setup.deb")}});
    std::vector<int> percents;
    // Records only the first argument, which must reach 100 on the last report.
    upgrader_.OnProgress2 = [&](int single, int, uint32_t, uint32_t, uint32_t, const std::string&) {
        percents.push_back(single);
    };

    TUpgradeOutcome outcome = upgrader_.Start();

    EXPECT_EQ(outcome.kind, TUpgradeOutcome::Kind::Finished) << outcome.message;
    EXPECT_EQ(ReadFile(Temp("fresh/notes.txt")), "release notes");
    EXPECT_EQ(ReadFile(Temp("fresh/deeper/setup.deb")).size(), 200000u);
    // Each file is bracketed by its begin and end lines in manifest order, and "finish" comes once
    // at the very end.
    EXPECT_EQ(events_, (std::vector<std::string>{
                           "begin " + Temp("fresh/notes.txt"), "end " + Temp("fresh/notes.txt"),
                           "begin " + Temp("fresh/deeper/setup.deb"),
                           "end " + Temp("fresh/deeper/setup.deb"), "finish"}));
    const std::vector<std::string> journal = upgrader_.Journal().Entries();
    // The journal must hold a "1=" entry, ending in "/", for each folder the run created, and a
    // "0=" entry for a downloaded file.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "1=" + Temp("fresh/")), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "1=" + Temp("fresh/deeper/")),
              journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "0=" + Temp("fresh/deeper/setup.deb")),
              journal.end());
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(upgrader_.Stopped());
    EXPECT_TRUE(PartialFiles(Temp()).empty());
}

// A file that fails midway: earlier files stay, the failed one is gone, the folders created for
// it are removed, OnFinish is not raised and OnFileEnd still follows OnFileBegin.
TEST_F(UpgraderTest, AFailedFileRollsBackTheRun) {
    server_.Serve("one.bin", "first file");
    server_.Serve("two.bin", std::string(100000, '2'));
    server_.Serve("three.bin", "third file");
    struct Case {
        const char* name;
        std::string secondUrl;
        std::string thirdUrl;
    } cases[] = {
        {"second of three cut off", server_.Url("cut/two.bin"), server_.Url("three.bin")},
        {"second of three answers 500", server_.Url("getstatus/500/two.bin"),
         server_.Url("three.bin")},
        {"last file fails", server_.Url("two.bin"), server_.Url("cut/three.bin")},
    };
    // Each case starts from an empty temporary folder and a cleared event list, so nothing carries
    // over from the previous case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        fs::remove_all(Temp());
        fs::create_directories(Temp());
        ServeManifest({{"%Temp%/kept/one.bin", server_.Url("one.bin")},
                       {"%Temp%/second/inner/two.bin", c.secondUrl},
                       {"%Temp%/third/three.bin", c.thirdUrl}});

        TUpgradeOutcome outcome = upgrader_.Start();

        EXPECT_EQ(outcome.kind, TUpgradeOutcome::Kind::Failed);
        EXPECT_EQ(ReadFile(Temp("kept/one.bin")), "first file");
        EXPECT_FALSE(fs::exists(Temp("third/three.bin")));
        EXPECT_FALSE(fs::exists(Temp("third"))) << "a created folder is removed";
        EXPECT_TRUE(PartialFiles(Temp()).empty());
        EXPECT_EQ(std::count(events_.begin(), events_.end(), "finish"), 0);
        ASSERT_FALSE(events_.empty());
        // The last event is expected to be an "end" line; substr(4) drops "end " to give the local
        // path of the file that failed.
        const std::string& failedLocal = events_.back().substr(4);
        EXPECT_EQ(events_.back(), "end " + failedLocal);
        // The failing file's begin line must come directly before its end line, with no other
        // event in between.
        EXPECT_EQ(events_[events_.size() - 2], "begin " + failedLocal);
        EXPECT_NE(outcome.message.find(failedLocal), std::string::npos) << outcome.message;
        EXPECT_NE(outcome.message.find("rolled back"), std::string::npos);
        // With the third URL intact, the failure was on the second file: its nested folders are
        // gone and the third file is never begun. Otherwise the second file completed, and it is
        // kept whole at 100000 bytes.
        if (c.thirdUrl == server_.Url("three.bin")) {
            EXPECT_FALSE(fs::exists(Temp("second"))) << "nested created folders are removed";
            EXPECT_EQ(
                std::count(events_.begin(), events_.end(), "begin " + Temp("third/three.bin")), 0);
        } else {
            EXPECT_EQ(ReadFile(Temp("second/inner/two.bin")).size(), 100000u);
        }
    }
}

TEST_F(UpgraderTest, AFailedDownloadLeavesAFileThatWasThereUntouched) {
    // A file the user already had at the target path must survive a failed download unchanged,
    // with no partial copy left beside it.
    WriteFile(Temp("mine/report.pdf"), "the user's own file");
    server_.Serve("report.pdf", std::string(50000, 'r'));
    ServeManifest({{"%Temp%/mine/report.pdf", server_.Url("cut/report.pdf")}});

    EXPECT_EQ(upgrader_.Start().kind, TUpgradeOutcome::Kind::Failed);

    EXPECT_EQ(ReadFile(Temp("mine/report.pdf")), "the user's own file");
    EXPECT_TRUE(PartialFiles(Temp()).empty());
}

TEST_F(UpgraderTest, StopDuringAStalledTransferRollsBack) {
    server_.Serve("one.bin", "first");
    server_.Serve("big.bin", std::string(400000, 'b'));
    ServeManifest({{"%Temp%/run/one.bin", server_.Url("one.bin")},
                   {"%Temp%/stalled/big.bin", server_.Url("stall/big.bin")}});
    // Atomic because the worker thread sets it inside OnProgress while the test thread polls it.
    std::atomic<bool> receiving{false};
    upgrader_.OnProgress = [&](const TProgressEx& progress, uint32_t, const std::string& text) {
        // The flag is set only once bytes of the stalled file have arrived, so Stop lands
        // mid-transfer and not before it.
        if (text.find("stall/") != std::string::npos && progress.FileDownloaded > 0)
            receiving = true;
    };

    TUpgradeOutcome outcome;
    std::thread worker([&] { outcome = upgrader_.Start(); });
    while (!receiving)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // At this point exactly one partial file exists.
    ASSERT_TRUE(PartialFiles(Temp()).size() == 1u) << "the download is under way";
    // Stop is called from the test thread while Start blocks in the worker thread; join waits for
    // Start to return its outcome.
    upgrader_.Stop();
    worker.join();

    EXPECT_EQ(outcome.kind, TUpgradeOutcome::Kind::Stopped);
    EXPECT_NE(outcome.message.find("stopped"), std::string::npos);
    EXPECT_TRUE(PartialFiles(Temp()).empty());
    EXPECT_FALSE(fs::exists(Temp("stalled"))) << "the created folder is removed";
    EXPECT_TRUE(fs::exists(Temp("run/one.bin")));
    // Even when stopped, the stalled file's OnFileEnd is still raised as the last event.
    EXPECT_EQ(events_.back(), "end " + Temp("stalled/big.bin"));
    EXPECT_TRUE(upgrader_.Stopped());
}

TEST_F(UpgraderTest, StopWhileTheManifestIsReadDownloadsNothing) {
    server_.Serve("a.bin", "a");
    ServeManifest({{"%Temp%/new/a.bin", server_.Url("a.bin")}});
    // Here the manifest itself stalls, so Stop arrives before any file entry has been seen.
    upgrader_.UpdateInfoURL = server_.Url("stall/download/quenvar.inf");
    std::atomic<bool> receiving{false};
    upgrader_.OnProgress = [&](const TProgressEx& progress, uint32_t, const std::string&) {
        if (progress.FileDownloaded > 0)
            receiving = true;
    };

    TUpgradeOutcome outcome;
    std::thread worker([&] { outcome = upgrader_.Start(); });
    while (!receiving)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    upgrader_.Stop();
    worker.join();

    EXPECT_EQ(outcome.kind, TUpgradeOutcome::Kind::Stopped) << outcome.message;
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(fs::exists(Temp("new")));
    // The temporary folder must be empty, so the half-read manifest is gone and no folder for
    // new/a.bin was made.
    EXPECT_TRUE(fs::is_empty(Temp())) << "the partial manifest is removed";
}

TEST_F(UpgraderTest, RefusesUnsafeManifestsBeforeAnyTransfer) {
    server_.Serve("ok.bin", "fine");
    struct Case {
        const char* name;
        std::pair<std::string, std::string> entry;
    } cases[] = {
        {"plain http to another host", {"%Temp%/x.deb", "http://updates.example.com/x.deb"}},
        {"a path leaving the temporary folder",
         {"%Temp%/../../../etc/x.conf", server_.Url("ok.bin")}},
        {"an absolute path elsewhere", {"/usr/local/bin/quenvar", server_.Url("ok.bin")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events_.clear();
        // The first entry is valid, yet it must not be downloaded: the whole manifest is checked
        // before any transfer begins.
        ServeManifest({{"%Temp%/first.bin", server_.Url("ok.bin")}, c.entry});
        const size_t requestsBefore = server_.Requests().size();
        upgrader_.OnProgress = nullptr;

        TUpgradeOutcome outcome = upgrader_.Start();

        EXPECT_EQ(outcome.kind, TUpgradeOutcome::Kind::Refused);
        EXPECT_NE(outcome.message.find("refused"), std::string::npos) << outcome.message;
        EXPECT_TRUE(events_.empty());
        EXPECT_FALSE(fs::exists(Temp("first.bin")));
        auto requests = server_.Requests();
        // Exactly one new request is logged, and it is the manifest GET.
        EXPECT_EQ(requests.size(), requestsBefore + 1) << "only the manifest was fetched";
        EXPECT_EQ(requests.back().rfind("GET /download/quenvar.inf", 0), 0u);
    }
    // Had the other-host entry been fetched, the proxy variables would have sent it to this
    // server's log.
    EXPECT_FALSE(SawRequestFor("example.com"));
}

TEST_F(UpgraderTest, AnUnreadableSizeEndsBeforeAnyDownload) {
    server_.Serve("one.bin", "first");
    server_.Serve("two.bin", "second");
    // The second file's HEAD answer has no length. Start must end with SizeUnknown before any GET,
    // even for the first file, whose size is readable.
    ServeManifest({{"%Temp%/new/one.bin", server_.Url("one.bin")},
                   {"%Temp%/new/two.bin", server_.Url("nolength/two.bin")}});

    TUpgradeOutcome outcome = upgrader_.Start();

    EXPECT_EQ(outcome.kind, TUpgradeOutcome::Kind::SizeUnknown);
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(fs::exists(Temp("new")));
    EXPECT_FALSE(SawRequestFor("GET /one.bin"));
}
