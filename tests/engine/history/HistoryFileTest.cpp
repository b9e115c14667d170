/*
 * Exercises the history file class against damaged, foreign, locked, unwritable and full files,
 * and against concurrent exports, imports and reads. Each test checks the HistoryError reason and
 * text, and that the file left behind stays sound. Every test runs in a fresh TempProfile and
 * writes through WritePolls, which stores numbered snapshots of kSnapshotRows rows, so row counts
 * are checked as multiples of five. FailureTextTest sends each FailureCase through a poll and then
 * through ReplaceFrom, with short busy timeouts so the lock cases end quickly.
 */
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <thread>

#include "HistoryTestSupport.h"
#include "engine/history/HistoryError.h"
#include "engine/history/TraceInfo.h"
#include "platform/FileUtil.h"
#include "support/TempProfile.h"

using namespace quenvar;
using namespace quenvar::test;

namespace {

// Every snapshot adds this many traceinfo rows. Counts such as 3 * kSnapshotRows = 15 follow from
// it.
constexpr int kSnapshotRows = 5;

// Adds index/86400 to a fixed base time, so consecutive indices give distinct, increasing poll
// times.
TDateTime PollTime(int index) {
    return EncodeDate(2024, 3, 1) + index / 86400.0;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The fixed seed 7 gives the same bytes in every run, so a failure repeats.
std::string RandomBytes(size_t size) {
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

class HistoryFileTest : public ::testing::Test {
protected:
    std::string Folder() const { return profile_.DataHome() + "/Ostrel Software/Quenvar"; }
    std::string HistoryPath() const { return Folder() + "/server.data"; }

    // Writes snapshots numbered first..last, each of kSnapshotRows rows, as consecutive polls.
    static void WritePolls(TTraceInfo& history, int first, int last) {
        // previous starts empty and then carries the last snapshot, so each WriteSnapshot gets the
        // poll before it as predecessor.
        TProcessList previous;
        for (int poll = first; poll <= last; ++poll) {
            TProcessList current = MakeSnapshot(kSnapshotRows, PollTime(poll));
            history.WriteSnapshot(previous, current, PollTime(poll));
            previous.Assign(current);
        }
    }

    TempProfile profile_;
};

// Files that are no history database: Open and the import check refuse them and leave them as
// they were.
TEST_F(HistoryFileTest, FilesThatAreNoHistoryDatabaseAreRefusedUntouched) {
    ForceDirectories(Folder());
    std::string otherSqlite = Folder() + "/other.sqlite";
    {
        SqliteDatabase other(otherSqlite, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        other.Execute("create table notes(text varchar(20)); insert into notes values ('x')");
    }
    std::string missingColumn = Folder() + "/missing-column.sqlite";
    {
        SqliteDatabase other(missingColumn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // The right table names with too few columns, so a check of the names alone would accept
        // this file.
        other.Execute(
            "create table traceinfo(id integer, ct datetime); create table monitorinfo(begintime "
            "datetime, endtime datetime, processnum integer); create table reporting(f0 text); "
            "create table alertinfo(id integer)");
    }
    struct Case {
        std::string name;
        std::string path;
    } cases[] = {
        {"random bytes", Folder() + "/random.data"},
        {"empty file", Folder() + "/empty.data"},
        {"other SQLite database", otherSqlite},
        {"tables without their columns", missingColumn},
    };
    WriteBytes(cases[0].path, RandomBytes(20000));
    WriteBytes(cases[1].path, "");

    // Open followed by OpenIntervals must throw a text naming the path and saying the file is no
    // history database. CheckHistoryFile must refuse the file too, and no byte of it may change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = ReadWholeFile(c.path);
        TTraceInfo history;
        try {
            history.Open(c.path);
            history.OpenIntervals();
            ADD_FAILURE() << "opened";
        } catch (const HistoryError& error) {
            std::string text = error.what();
            EXPECT_NE(text.find("is not a history database"), std::string::npos) << text;
            EXPECT_NE(text.find(c.path), std::string::npos) << text;
        }
        EXPECT_FALSE(history.IsOpen());
        EXPECT_THROW(TTraceInfo::CheckHistoryFile(c.path), HistoryError);
        EXPECT_EQ(ReadWholeFile(c.path), before);
    }
}

TEST_F(HistoryFileTest, UnwritableLocationGivesAClearErrorAndNoFile) {
    ForceDirectories(Folder());
    WriteBytes(Folder() + "/plain-file", "x");
    std::string readOnly = Folder() + "/read-only";
    ForceDirectories(readOnly);
    ::chmod(readOnly.c_str(), 0555);
    // One path lies under a plain file and fails with "Not a directory". The other lies in a 0555
    // folder and fails with "Permission denied".
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {Folder() + "/plain-file/server.data", "Not a directory"},
        {readOnly + "/server.data", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Root ignores mode bits, so the permission case cannot fail there.
        if (c.reason == "Permission denied" && ::geteuid() == 0)
            continue;  // root writes anyway
        TTraceInfo history;
        try {
            history.Open(c.path);
            ADD_FAILURE() << "opened";
        } catch (const HistoryError& error) {
            std::string text = error.what();
            EXPECT_NE(text.find(c.path), std::string::npos) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
        // A failed open must leave no file behind.
        EXPECT_FALSE(FileExists(c.path));
    }
    ::chmod(readOnly.c_str(), 0755);
}

// A folder in which nobody may create a file, root included: mode 0555 for a user, the immutable
// flag for root (which ignores modes). Undone on destruction.
class FolderNobodyMayWrite {
public:
    // For a user a chmod is enough. For root, the immutable flag is set through FS_IOC_SETFLAGS on
    // a directory descriptor. made_ records whether either worked.
    explicit FolderNobodyMayWrite(const std::string& folder) : folder_(folder) {
        if (::geteuid() != 0) {
            made_ = ::chmod(folder.c_str(), 0555) == 0;
            return;
        }
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            made_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
    }
    // Undoes only what the constructor managed: the mode goes back to 0755 for a user, and the
    // immutable flag is cleared for root.
    ~FolderNobodyMayWrite() {
        if (!made_)
            return;
        if (::geteuid() != 0) {
            ::chmod(folder_.c_str(), 0755);
            return;
        }
        int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    FolderNobodyMayWrite(const FolderNobodyMayWrite&) = delete;
    FolderNobodyMayWrite& operator=(const FolderNobodyMayWrite&) = delete;
    bool Made() const { return made_; }

private:
    std::string folder_;
    bool made_ = false;
};

// Declared ahead because FailureCase's make function takes it by reference.
class FailureTextTest;

// A file in some trouble; the poll (opening the file and writing a snapshot) and the import
// (ReplaceFrom with that file) must say what the trouble is.
struct FailureCase {
    std::string name;
    // Prepares the file at path for the case. It may also set the fixture's writer_, holder_ or
    // readOnly_.
    std::function<void(FailureTextTest&, const std::string& path)> make;
    THistoryFailure reason;
    std::string words;
    bool importFails = true;  // false: the file can be imported all the same
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailureTextTest : public HistoryFileTest, public ::testing::WithParamInterface<FailureCase> {
public:
    // Busy timeout given to both history objects, so a lock held elsewhere fails the case after a
    // short wait.
    static constexpr int kShortWaitMs = 200;

    std::string CaseFolder() const { return Folder() + "/case"; }

    // A sound history of two polls, for cases whose trouble lies outside the file's content.
    void CreateHistory(const std::string& path) {
        TTraceInfo creator;
        creator.Open(path);
        WritePolls(creator, 1, 2);
    }

    // Another program holds the file: with an exclusive lock (nobody reads) or a write lock.
    void HoldLock(const std::string& path, const char* statements) {
        // holder_ stays open until the fixture ends, so the lock lasts through both the poll and
        // the import.
        holder_ = std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READWRITE);
        holder_->Execute(statements);
    }

    TTraceInfo writer_;
    std::unique_ptr<SqliteDatabase> holder_;
    std::unique_ptr<FolderNobodyMayWrite> readOnly_;
};

// Returns the thrown HistoryError, or one reading "no failure" when nothing throws, so the checks
// compare text in both cases.
HistoryError FailureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const HistoryError& error) {
        return error;
    }
    return HistoryError("no failure");
}

TEST_P(FailureTextTest, PollAndImportSayWhatHappened) {
    const FailureCase& c = GetParam();
    ForceDirectories(CaseFolder());
    const std::string path = CaseFolder() + "/server.data";
    writer_.SetBusyTimeout(kShortWaitMs);
    c.make(*this, path);
    // The case is skipped when the constructor could set neither the mode nor the flag.
    if (readOnly_ && !readOnly_->Made())
        GTEST_SKIP() << "no folder nobody may write can be made here (as root this needs the "
                        "immutable flag, which this file system or container refuses)";

    // Opens the file unless the case already did, then writes one snapshot without a predecessor.
    // The error must carry the case's reason, its words and the path.
    HistoryError poll = FailureOf([&] {
        if (!writer_.IsOpen())
            writer_.Open(path);
        TProcessList none;
        TProcessList current = MakeSnapshot(kSnapshotRows, PollTime(10));
        writer_.WriteSnapshot(none, current, PollTime(10));
    });
    EXPECT_EQ(poll.Reason(), c.reason) << poll.what();
    EXPECT_NE(std::string(poll.what()).find(c.words), std::string::npos) << poll.what();
    EXPECT_NE(std::string(poll.what()).find(path), std::string::npos) << poll.what();

    // The import target is a separate, sound history. After a failed ReplaceFrom it must still be
    // open.
    TTraceInfo current;
    current.SetBusyTimeout(kShortWaitMs);
    current.Open(profile_.Path("current.data"));
    HistoryError import = FailureOf([&] { current.ReplaceFrom(path); });
    // Only the write-lock case sets importFails to false: its committed content can still be
    // copied.
    if (!c.importFails) {
        EXPECT_STREQ(import.what(), "no failure");
        return;
    }
    EXPECT_EQ(import.Reason(), c.reason) << import.what();
    EXPECT_NE(std::string(import.what()).find(c.words), std::string::npos) << import.what();
    EXPECT_TRUE(current.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailureTextTest,
    ::testing::Values(
        FailureCase{"ExclusiveLockOfAnotherProgram",
                    [](FailureTextTest& t, const std::string& path) {
                        t.CreateHistory(path);
                        // Exclusive locking mode plus an open exclusive transaction keeps every
                        // other connection from reading, so the poll and the import both fail as
                        // Locked.
                        t.HoldLock(path,
                                   "pragma locking_mode = exclusive; begin exclusive; "
                                   "insert into reporting (f0) values ('held')");
                    },
                    THistoryFailure::Locked, "is locked by another program"},
        // The monitor's file is open when another program starts writing and keeps its lock;
        // a copy of the committed content can still be imported.
        FailureCase{"WriteLockOfAnotherProgram",
                    [](FailureTextTest& t, const std::string& path) {
                        t.CreateHistory(path);
                        // writer_ opens before the lock is taken, so the poll fails at its write,
                        // not at opening.
                        t.writer_.Open(path);
                        t.HoldLock(path,
                                   "begin immediate; insert into reporting (f0) values ('held')");
                    },
                    THistoryFailure::Locked, "is locked by another program", false},
        FailureCase{"FolderNobodyMayWrite",
                    [](FailureTextTest& t, const std::string& path) {
                        t.CreateHistory(path);
                        // The file stays as created; only its folder refuses new files.
                        t.readOnly_ = std::make_unique<FolderNobodyMayWrite>(t.CaseFolder());
                    },
                    THistoryFailure::NoPermission, "No permission"},
        FailureCase{"RandomBytes",
                    [](FailureTextTest&, const std::string& path) {
                        WriteBytes(path, RandomBytes(20000));
                    },
                    THistoryFailure::NotHistory, "is not a history database"},
        FailureCase{"ForeignSqliteDatabase",
                    [](FailureTextTest&, const std::string& path) {
                        SqliteDatabase other(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
                        other.Execute("create table notes(text varchar(20))");
                    },
                    THistoryFailure::NotHistory, "is not a history database"}),
    [](const auto& info) { return info.param.name; });

// Runs in a child process: writes snapshots under a file size limit until one fails, then
// checks the file. The exit code tells the outcome.
[[noreturn]] void WriteUntilTheDiskIsFull(const std::string& path) {
    TTraceInfo history;
    history.Open(path);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // child.
    std::signal(SIGXFSZ, SIG_IGN);
    struct stat info {};
    ::stat(path.c_str(), &info);
    rlimit limit{};
    // Allows 256 KiB beyond the current size. Each snapshot carries 5 x 2000 = 10,000 bytes of
    // command text, so the limit falls within roughly 26 polls.
    limit.rlim_cur = static_cast<rlim_t>(info.st_size) + 256 * 1024;
    limit.rlim_max = RLIM_INFINITY;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int committed = 0;
    THistoryFailure reason = THistoryFailure::Other;
    try {
        // committed is raised only after a WriteSnapshot returns, so it counts whole polls.
        for (int poll = 1; poll < 100000; ++poll, ++committed) {
            TProcessList none;
            TProcessList current = MakeSnapshot(kSnapshotRows, PollTime(poll));
            for (TProcessItem& item : current)
                item.sqlcommand = std::string(2000, 'q');
            history.WriteSnapshot(none, current, PollTime(poll));
        }
        // Exit codes: 0 sound, 3 limit never reached, 4 counts wrong or no poll committed, 5 file
        // refused, 6 a reason other than DiskFull.
        std::_Exit(3);  // the limit was never reached
    } catch (const HistoryError& error) {
        reason = error.Reason();
    }
    if (reason != THistoryFailure::DiskFull)
        std::_Exit(6);
    history.Close();
    // The limit is lifted before the checks, so they cannot fail for size.
    limit.rlim_cur = RLIM_INFINITY;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
        TTraceInfo::CheckHistoryFile(path);
        HistoryReader reader(path);
        // Every committed poll must be present in full and nothing of the failed one. A poll
        // without predecessor adds one monitorinfo row.
        bool complete = reader.Count("traceinfo") == committed * kSnapshotRows &&
                        reader.Count("monitorinfo") == committed;
        std::_Exit(complete && committed > 0 ? 0 : 4);
    } catch (const HistoryError&) {
        std::_Exit(5);
    }
}

// The file size limit stands in for a full disk: the failing snapshot is rolled back and the
// file keeps every snapshot committed before it.
TEST_F(HistoryFileTest, FullDiskLeavesASoundFileWithEveryCommittedSnapshot) {
    // Runs the death test in threadsafe style, so the child's file size limit and signal setting
    // stay in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WriteUntilTheDiskIsFull(HistoryPath()), ::testing::ExitedWithCode(0), "");
}

TEST_F(HistoryFileTest, ExportDuringWritesIsSoundAndHoldsEveryCommittedSnapshot) {
    TTraceInfo history;
    history.Open(HistoryPath());
    std::atomic<int> committed{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        TProcessList previous;
        for (int poll = 1; !stop; ++poll) {
            TProcessList current = MakeSnapshot(kSnapshotRows, PollTime(poll));
            history.WriteSnapshot(previous, current, PollTime(poll));
            committed = poll;
            previous.Assign(current);
        }
    });
    // Waits for 20 committed polls so every export has content.
    while (committed < 20)
        std::this_thread::yield();

    std::string exportPath = profile_.Path("export/history.dat");
    ForceDirectories(ExtractFileDir(exportPath));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Read just before the copy: the export must hold at least that many snapshots, and it may
        // hold more committed during the copy.
        int before = committed;
        history.CopyTo(exportPath);
        TTraceInfo::CheckHistoryFile(exportPath);
        HistoryReader reader(exportPath);
        long long rows = reader.Count("traceinfo");
        EXPECT_GE(rows, before * kSnapshotRows);
        // A count that is not a multiple of five would mean part of a snapshot reached the export.
        EXPECT_EQ(rows % kSnapshotRows, 0) << "a snapshot was torn";
        // Consecutive polls that pass their predecessor share one monitorinfo row, unlike the
        // disk-full child where every poll adds one.
        EXPECT_EQ(reader.Count("monitorinfo"), 1);
    }
    stop = true;
    writer.join();
}

TEST_F(HistoryFileTest, ImportOfABadFileKeepsTheCurrentHistory) {
    TTraceInfo history;
    history.Open(HistoryPath());
    WritePolls(history, 1, 3);
    std::string random = profile_.Path("random.dat");
    WriteBytes(random, RandomBytes(8192));
    std::string foreign = profile_.Path("foreign.dat");
    {
        SqliteDatabase other(foreign, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        other.Execute("create table monitorinfo(begintime datetime)");
    }
    std::string truncated = profile_.Path("truncated.dat");
    {
        TTraceInfo source;
        source.Open(profile_.Path("source.data"));
        WritePolls(source, 1, 200);
        source.CopyTo(truncated);
    }
    std::string whole = ReadWholeFile(truncated);
    // Keeps only the first half of the bytes of a 200-poll copy.
    WriteBytes(truncated, whole.substr(0, whole.size() / 2));

    for (const std::string& bad :
         {random, foreign, truncated, profile_.Path("missing.dat"), profile_.Path("")}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(history.ReplaceFrom(bad), HistoryError);
        ASSERT_TRUE(history.IsOpen());
        // After each refused import, the three polls written before are all still there.
        EXPECT_EQ(HistoryReader(HistoryPath()).Count("traceinfo"), 3 * kSnapshotRows);
    }
    // One more poll proves the history is still writable after the refusals.
    WritePolls(history, 4, 4);  // still writable
    EXPECT_EQ(HistoryReader(HistoryPath()).Count("traceinfo"), 4 * kSnapshotRows);
}

TEST_F(HistoryFileTest, ImportOfAGoodFileReplacesTheHistory) {
    std::string exported = profile_.Path("good.dat");
    {
        TTraceInfo source;
        source.Open(profile_.Path("source.data"));
        WritePolls(source, 1, 7);
        source.CopyTo(exported);
    }
    TTraceInfo history;
    history.Open(HistoryPath());
    WritePolls(history, 100, 102);
    // Another program still holding the old file open, with a read transaction that keeps its
    // last commit from being checkpointed, leaves pages of the old history in the -wal file
    // beside it; they must not show in the imported history.
    std::string ready = profile_.Path("holder-ready");
    // A reader connection holds an open read transaction, so a writer's commit that doubles
    // traceinfo cannot be checkpointed and stays in the -wal file. The script then creates the
    // ready marker and blocks reading stdin.
    std::string script =
        "import sqlite3, sys\n"
        "reader = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
        "reader.execute('begin')\n"
        "reader.execute('select count(*) from traceinfo').fetchone()\n"
        "writer = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
        "writer.execute('insert into traceinfo (dt) select dt from traceinfo')\n"
        "open(sys.argv[2], 'w').close()\n"
        "sys.stdin.read()\n";
    std::string command =
        "/usr/bin/python3 -c \"" + script + "\" '" + HistoryPath() + "' '" + ready + "'";
    // The pipe is opened for writing, so the script waits on stdin until pclose closes it.
    FILE* holder = ::popen(command.c_str(), "w");
    ASSERT_NE(holder, nullptr);
    // The import starts only once the other program holds its transaction.
    while (!FileExists(ready))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    history.ReplaceFrom(exported);
    ASSERT_TRUE(history.IsOpen());
    // Only the seven imported polls count: not the three old ones, and not the rows the other
    // program doubled.
    EXPECT_EQ(HistoryReader(HistoryPath()).Count("traceinfo"), 7 * kSnapshotRows);
    WritePolls(history, 8, 8);
    EXPECT_EQ(HistoryReader(HistoryPath()).Count("traceinfo"), 8 * kSnapshotRows);
    ::pclose(holder);
    // After the other program ends and the history closes, the file must still check sound with
    // eight polls.
    history.Close();
    TTraceInfo::CheckHistoryFile(HistoryPath());
    EXPECT_EQ(HistoryReader(HistoryPath()).Count("traceinfo"), 8 * kSnapshotRows);
}

TEST_F(HistoryFileTest, ClearHistoryLeavesAnEmptyWritableDatabase) {
    TTraceInfo history;
    history.Open(HistoryPath());
    WritePolls(history, 1, 5);
    history.WriteAlert("alert", 1, "", PollTime(5));
    // Must empty all four tables, including the alert written just before.
    history.ClearHistory();
    ASSERT_TRUE(history.IsOpen());
    {
        HistoryReader reader(HistoryPath());
        for (const char* table : {"traceinfo", "monitorinfo", "alertinfo", "reporting"})
            EXPECT_EQ(reader.Count(table), 0) << table;
    }
    // One poll after clearing gives exactly kSnapshotRows rows.
    WritePolls(history, 6, 6);
    EXPECT_EQ(HistoryReader(HistoryPath()).Count("traceinfo"), kSnapshotRows);
}

// The view reads through its own object on the same file while the monitor writes; neither
// may fail with "database is locked".
TEST_F(HistoryFileTest, ReaderAndWriterOnOneFileNeverFailOnEachOther) {
    TTraceInfo writer;
    writer.Open(HistoryPath());
    std::atomic<bool> done{false};
    std::string failure;
    std::thread writing([&] {
        try {
            WritePolls(writer, 1, 300);
            // PollTime(0) is earlier than every written poll. The final count still expects all
            // 300 polls, so these purges keep write transactions going without removing traceinfo
            // rows.
            for (int i = 0; i < 50; ++i)
                writer.Purge(PollTime(0));
        } catch (const std::exception& error) {
            // Written by the thread and read only after join().
            failure = error.what();
        }
        done = true;
    });
    int reads = 0;
    try {
        while (!done) {
            // A new object each round, so its open competes with the writer too.
            TTraceInfo view;
            view.Open(HistoryPath());
            view.OpenIntervals();
            HistoryReader counts(HistoryPath());
            // A count that is not a multiple of five would mean a snapshot was seen half written.
            EXPECT_EQ(counts.Count("traceinfo") % kSnapshotRows, 0);
            view.CloseOpenInterval();  // a write from the second object competes too
            ++reads;
        }
    } catch (const std::exception& error) {
        ADD_FAILURE() << "reader: " << error.what();
    }
    writing.join();
    EXPECT_EQ(failure, "");
    EXPECT_GT(reads, 0);
    // The reads must not have cost the writer a single poll.
    EXPECT_EQ(HistoryReader(HistoryPath()).Count("traceinfo"), 300 * kSnapshotRows);
}

}  // namespace
