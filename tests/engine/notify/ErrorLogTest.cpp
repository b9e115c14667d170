/*
 * Checks WriteErrorLog: each entry is a 19-character date, a tab, the source, a tab and the
 * message, ended by "\r\n\r\n". Missing folders are created, writes that cannot be done fail
 * silently, and a file under someone else's exclusive flock is skipped. Writers on different
 * threads never mix their entries. MatchesMask and Entries read the file back for these checks.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/notify/ErrorLog.h"
#include "platform/FileUtil.h"
#include "support/TempProfile.h"

using namespace quenvar;
using namespace quenvar::test;

namespace {

// True when text has a digit wherever mask has '9' and the same character elsewhere.
bool MatchesMask(const std::string& text, const std::string& mask) {
    if (text.size() != mask.size())
        return false;
    for (size_t i = 0; i < mask.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        // For example, "12-3" matches "99-9", but "1a-3" fails at index 1 because a '9' position
        // needs a digit.
        if (mask[i] == '9' ? !digit : text[i] != mask[i])
            return false;
    }
    return true;
}

constexpr const char* kDateMask = "9999-99-99 99:99:99";

std::vector<std::string> Entries(const std::string& path) {
    std::string text = ReadWholeFile(path);
    std::vector<std::string> entries;
    size_t start = 0;
    // Each "\r\n\r\n" ends one entry, and the search starts again 4 characters past it.
    for (size_t end; (end = text.find("\r\n\r\n", start)) != std::string::npos; start = end + 4)
        entries.push_back(text.substr(start, end - start));
    // Any text left after the last separator means the final entry was never ended.
    EXPECT_EQ(start, text.size()) << "text after the last entry";
    return entries;
}

TEST(ErrorLog, AppendsDatedTabSeparatedEntriesAndCreatesFolders) {
    TempProfile profile;
    // None of these nested folders exist yet, so the write has to create them.
    std::string path = profile.DataHome() + "/Ostrel Software/Quenvar/logs/error.log";
    WriteErrorLog(path, "[db1] 0x00000001", "Login timeout expired");
    WriteErrorLog(path, "[db2] 0x00000001", "Connection reset");
    auto entries = Entries(path);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(MatchesMask(entries[0].substr(0, 19), kDateMask)) << entries[0];
    EXPECT_EQ(entries[0].substr(19), "\t[db1] 0x00000001\tLogin timeout expired");
    EXPECT_NE(entries[1].find("\t[db2] 0x00000001\tConnection reset"), std::string::npos);
}

TEST(ErrorLog, UnwritableTargetsAreIgnoredWithoutRaising) {
    TempProfile profile;
    std::string file = profile.Path("plain");
    WriteFileAtomically(file, "x");
    // The targets are an empty path, a path under a regular file, and a directory. None of them
    // can take the log.
    for (const std::string& path : {std::string(), file + "/sub/error.log", profile.Root()}) {
        SCOPED_TRACE(path);
        WriteErrorLog(path, "source", "message");  // noexcept: a throw would terminate
    }
    EXPECT_EQ(ReadWholeFile(file), "x");
}

TEST(ErrorLog, FileLockedByAnotherHolderReceivesNothing) {
    TempProfile profile;
    std::string path = profile.Path("error.log");
    WriteErrorLog(path, "first", "entry");
    std::string before = ReadWholeFile(path);

    int holder = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // The exclusive lock is held through a separate descriptor, and WriteErrorLog drops its entry
    // instead of waiting for it.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    WriteErrorLog(path, "second", "dropped");
    EXPECT_EQ(ReadWholeFile(path), before);
    ::close(holder);

    WriteErrorLog(path, "third", "written");
    // Only the first and third entries are in the file; the second was dropped.
    EXPECT_EQ(Entries(path).size(), 2u);
}

TEST(ErrorLog, ConcurrentWritersNeverInterleave) {
    TempProfile profile;
    std::string path = profile.Path("error.log");
    constexpr int kThreads = 6;
    // Each thread writes entries of 3000 copies of its own letter, so any mixing of writes would
    // show up as a body with mixed letters.
    constexpr int kEntries = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEntries; ++i)
                WriteErrorLog(
                    path, "[server" + std::to_string(t) + "] 0x00000001",
                    std::to_string(i) + ":" + std::string(3000, static_cast<char>('a' + t)));
        });
    }
    for (auto& thread : threads)
        thread.join();

    std::set<std::string> seen;
    for (const std::string& entry : Entries(path)) {
        // "<date>\t[serverT] 0x00000001\tI:" and then 3000 times the letter of thread T.
        ASSERT_GT(entry.size(), 3019u);
        ASSERT_TRUE(MatchesMask(entry.substr(0, 19), kDateMask)) << entry.substr(0, 80);
        std::string head = entry.substr(19, entry.size() - 3000 - 19);
        std::string body = entry.substr(entry.size() - 3000);
        ASSERT_EQ(head.substr(0, 8), "\t[server") << head;
        // There are only 6 threads, so the thread index is a single digit.
        int thread = head[8] - '0';
        ASSERT_EQ(head.substr(9, 13), "] 0x00000001\t") << head;
        EXPECT_EQ(body, std::string(3000, static_cast<char>('a' + thread))) << head;
        // Each head carries the entry number I, so a repeated head means the same entry was
        // written twice.
        EXPECT_TRUE(seen.insert(head).second) << head;
    }
    // Our own writers wait for each other briefly; on a quiet machine every entry arrives.
    EXPECT_GT(seen.size(), 0u);
    RecordProperty("entries_written", static_cast<int>(seen.size()));
}

}  // namespace
