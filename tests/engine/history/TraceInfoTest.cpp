/*
 * Checks TTraceInfo, which writes polled process snapshots, blocking intervals and alerts into an
 * SQLite history file. Each test opens history_ on a file in a temporary profile, writes through
 * it, and inspects the result with a separate read-only HistoryReader. WriteSnapshot takes the
 * previous and the current snapshot with the poll time: every current process becomes a traceinfo
 * row, and the change in process count opens, extends, splits or closes monitorinfo interval rows.
 * Further cases cover schema creation, text cutting, a comma-decimal locale, purging, rollback of
 * a failed poll and errors on an object that was never opened.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "HistoryTestSupport.h"
#include "engine/history/HistoryError.h"
#include "engine/history/TraceInfo.h"
#include "platform/FileUtil.h"
#include "support/TempProfile.h"

using namespace quenvar;
using namespace quenvar::test;

namespace {

// endtime stays empty where the file holds NULL, which marks an interval still open.
struct IntervalRow {
    TDateTime begintime = 0;
    std::optional<TDateTime> endtime;
    int processnum = 0;
};

class TraceInfoTest : public ::testing::Test {
protected:
    std::string HistoryPath() const {
        // Sits two folders below the data home, so Open must create missing folders before the
        // file.
        return profile_.DataHome() + "/Ostrel Software/Quenvar/host.instance.data";
    }

    // Rowid order is the order the rows were inserted; a new reader per call sees everything
    // written so far.
    std::vector<IntervalRow> Intervals() {
        HistoryReader reader(HistoryPath());
        SqliteStatement query(
            reader.Database(),
            "select begintime, endtime, processnum from monitorinfo order by rowid");
        std::vector<IntervalRow> rows;
        while (query.Step()) {
            IntervalRow row;
            row.begintime = query.ColumnDouble(0);
            if (!query.IsNull(1))
                row.endtime = query.ColumnDouble(1);
            row.processnum = query.ColumnInt(2);
            rows.push_back(row);
        }
        return rows;
    }

    // Opens a new reader each call, so the count reflects the latest committed writes.
    long long Count(const std::string& table) { return HistoryReader(HistoryPath()).Count(table); }

    TempProfile profile_;
    TTraceInfo history_;
};

// Consecutive polls are 10 seconds apart from 10:00:00.
TDateTime PollTime(int index) {
    return EncodeDateTime({2024, 3, 1, 10, 0, index * 10, 0});
}

TEST_F(TraceInfoTest, OpenCreatesFolderFileAndSchemaOnceAndKeepsRowsOnReopen) {
    history_.Open(HistoryPath());
    ASSERT_TRUE(FileExists(HistoryPath()));
    {
        HistoryReader reader(HistoryPath());
        auto objects = reader.Rows(
            "select type, name from sqlite_master "
            "where name not like 'sqlite_%' order by type, name");
        std::vector<std::vector<std::string>> expected = {
            {"index", "begintime_idx"}, {"index", "ct_idx"},    {"table", "alertinfo"},
            {"table", "monitorinfo"},   {"table", "reporting"}, {"table", "traceinfo"}};
        EXPECT_EQ(objects, expected);
        // The file is in write-ahead-log mode.
        EXPECT_EQ(reader.Rows("pragma journal_mode")[0][0], "wal");
    }
    TProcessList none;
    TProcessList current = MakeSnapshot(2, PollTime(1));
    history_.WriteSnapshot(none, current, PollTime(1));

    TTraceInfo again;
    // A second object, then a second Open on the first one, must find the schema and keep the 2
    // rows and 1 interval already written.
    again.Open(HistoryPath());  // a second object on the existing file: nothing is recreated
    history_.Open(HistoryPath());
    EXPECT_EQ(Count("traceinfo"), 2);
    EXPECT_EQ(Count("monitorinfo"), 1);
}

// Polls with the given process counts at PollTime(1), PollTime(2) ...; the expected interval
// rows name poll indexes, with -1 in endtime for "one second before that poll" via endBefore.
struct IntervalCase {
    std::string name;
    std::vector<int> counts;
    struct Expected {
        int begin;
        int end;  // 0: open (NULL)
        // Set where the process count changed: the old interval ends one second before the poll at
        // which the new one begins.
        bool endBefore;
        int processnum;
    };
    std::vector<Expected> rows;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const IntervalCase& c, std::ostream* out) {
    *out << c.name;
}

class IntervalBookkeeping : public TraceInfoTest,
                            public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalBookkeeping, LeavesTheExpectedIntervalRows) {
    const IntervalCase& c = GetParam();
    history_.Open(HistoryPath());
    TProcessList previous;
    int written = 0;
    for (size_t i = 0; i < c.counts.size(); ++i) {
        int poll = static_cast<int>(i) + 1;
        TProcessList current = MakeSnapshot(c.counts[i], PollTime(poll));
        history_.WriteSnapshot(previous, current, PollTime(poll));
        // Every process of every poll is stored, so the traceinfo count is the sum of the counts.
        written += c.counts[i];
        // Copies current, which is then destroyed at the end of the iteration.
        previous.Assign(current);
    }
    std::vector<IntervalRow> rows = Intervals();
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const auto& want = c.rows[i];
        EXPECT_DOUBLE_EQ(rows[i].begintime, PollTime(want.begin));
        EXPECT_EQ(rows[i].processnum, want.processnum);
        if (want.end == 0) {
            EXPECT_FALSE(rows[i].endtime.has_value());
        } else {
            ASSERT_TRUE(rows[i].endtime.has_value());
            TDateTime end =
                want.endBefore ? IncSeconds(PollTime(want.end), -1) : PollTime(want.end);
            EXPECT_DOUBLE_EQ(*rows[i].endtime, end);
        }
    }
    EXPECT_EQ(Count("traceinfo"), written);
}

// Worked case TwoTwoThreeNone: polls 1 and 2 have 2 processes, so one row begins at poll 1; poll 3
// has 3, so that row ends one second before poll 3 and a row with 3 begins at poll 3; poll 4 has
// none and closes it at poll 4. SameCountExtends moves the end to the latest poll, and
// NewEpisodeAfterEnd opens a new row after blocking has ended.
INSTANTIATE_TEST_SUITE_P(
    Polls, IntervalBookkeeping,
    ::testing::Values(
        IntervalCase{"TwoTwoThreeNone", {2, 2, 3, 0}, {{1, 3, true, 2}, {3, 4, false, 3}}},
        IntervalCase{"NoBlocking", {0, 0}, {}},
        IntervalCase{"BlockingStarts", {0, 2}, {{2, 0, false, 2}}},
        IntervalCase{"OnePollStaysOpen", {2}, {{1, 0, false, 2}}},
        IntervalCase{"SameCountExtends", {2, 2, 2}, {{1, 3, false, 2}}},
        IntervalCase{"CountChangesThenEnds", {2, 3, 0}, {{1, 2, true, 2}, {2, 3, false, 3}}},
        IntervalCase{"NewEpisodeAfterEnd", {2, 0, 1}, {{1, 2, false, 2}, {3, 0, false, 1}}}),
    [](const auto& info) { return info.param.name; });

// Two registrations whose server names map to one file: each object extends and closes only the
// interval rows it opened, whatever the other wrote in between.
TEST_F(TraceInfoTest, TwoWritersOnOneFileKeepTheirOwnIntervals) {
    history_.Open(HistoryPath());
    TTraceInfo other;
    other.Open(HistoryPath());
    struct Poll {
        TTraceInfo* writer;
        int processes;
    };
    const std::vector<Poll> polls = {{&history_, 2}, {&other, 1}, {&history_, 2},
                                     {&other, 1},    {&history_, 3}, {&other, 0},
                                     {&history_, 0}};
    // Each writer is given its own previous snapshot, as two separate monitors would pass.
    TProcessList previous[2];
    for (size_t i = 0; i < polls.size(); ++i) {
        TProcessList& last = previous[polls[i].writer == &history_ ? 0 : 1];
        int poll = static_cast<int>(i) + 1;
        TProcessList current = MakeSnapshot(polls[i].processes, PollTime(poll));
        polls[i].writer->WriteSnapshot(last, current, PollTime(poll));
        // Copies current, so the writer's next poll compares against this one.
        last = current;
    }
    std::vector<IntervalRow> rows = Intervals();
    ASSERT_EQ(rows.size(), 3u);
    // The first writer: 2 processes from poll 1 until a second before poll 5, then 3 until 7.
    EXPECT_DOUBLE_EQ(rows[0].begintime, PollTime(1));
    EXPECT_DOUBLE_EQ(rows[0].endtime.value_or(0), IncSeconds(PollTime(5), -1));
    EXPECT_EQ(rows[0].processnum, 2);
    // The second writer: 1 process from poll 2 until blocking ended at poll 6.
    EXPECT_DOUBLE_EQ(rows[1].begintime, PollTime(2));
    EXPECT_DOUBLE_EQ(rows[1].endtime.value_or(0), PollTime(6));
    EXPECT_EQ(rows[1].processnum, 1);
    EXPECT_DOUBLE_EQ(rows[2].begintime, PollTime(5));
    EXPECT_DOUBLE_EQ(rows[2].endtime.value_or(0), PollTime(7));
    EXPECT_EQ(rows[2].processnum, 3);

    // Restarting the second writer closes nothing of the first one's.
    TProcessList none;
    TProcessList again = MakeSnapshot(4, PollTime(8));
    // An empty previous snapshot makes this a fresh start for the first writer, opening a fourth
    // row at poll 8.
    history_.WriteSnapshot(none, again, PollTime(8));
    other.CloseOpenInterval();
    TProcessList still = MakeSnapshot(4, PollTime(9));
    // The second poll of the same count extends the fourth row to poll 9, so the other object's
    // CloseOpenInterval left that row open and the first writer's.
    history_.WriteSnapshot(again, still, PollTime(9));
    rows = Intervals();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_DOUBLE_EQ(rows[3].endtime.value_or(0), PollTime(9));
}

TEST_F(TraceInfoTest, StoresEveryFieldAndCutsShortTextsByCharacters) {
    history_.Open(HistoryPath());
    TProcessList none;
    TProcessList current;
    // Add returns a reference to the new record, so the edits below change the record held in
    // current.
    TProcessItem& item = current.Add() = MakeProcess(53, PollTime(1));
    item.hostname = "O'Brien";
    // 254 characters, two spaces and a tail: the cut to 255 characters leaves the spaces at the
    // end, and trimming them leaves 254 p's.
    item.program_name = std::string(254, 'p') + "  tail beyond the cut";
    // Whitespace on both sides, including tab, CR and LF, is trimmed, leaving "sales".
    item.dbname = " \t sales \r\n";
    item.nt_username.clear();
    for (int i = 0; i < 300; ++i)
        item.nt_username += "\xC3\xA9";  // é
    // 5027 bytes with quotes and SQL in them, stored whole: sqlcommand is not cut, and the quote
    // must not end the value.
    item.sqlcommand = std::string(5000, 'x') + "'; drop table traceinfo; --";
    // A copy to prove WriteSnapshot leaves its argument unchanged.
    const TProcessList given = current;
    history_.WriteSnapshot(none, current, PollTime(1));

    // The cut happens on the way into the file: the caller's snapshot (which the listener shows
    // later) is left as it was.
    EXPECT_EQ(current, given);

    HistoryReader reader(HistoryPath());
    auto rows = reader.Rows(
        "select dt, ct, dbname, blockname, spid, kpid, blocked, cpu, physical_io, memusage, "
        "login_time, last_batch, status, hostname, cmd, nt_domain, nt_username, loginame, "
        "program_name, sqlcommand, newevent, newblocking from traceinfo");
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    EXPECT_EQ(row[0], std::to_string(item.dt));
    EXPECT_EQ(row[2], "sales");
    EXPECT_EQ(row[3], "app01 (52)");
    EXPECT_EQ(row[4], "53");
    EXPECT_EQ(row[8], "3000000053");
    EXPECT_EQ(row[13], "O'Brien");
    EXPECT_EQ(row[16], item.nt_username.substr(0, 510));
    EXPECT_EQ(row[18], std::string(254, 'p'));
    EXPECT_EQ(row[19], item.sqlcommand);
    EXPECT_EQ(row[19].size(), 5000u + 27u);
    // Spid 53 is odd, so MakeProcess set newevent false; newblocking was true.
    EXPECT_EQ(row[20], "0");
    EXPECT_EQ(row[21], "1");
    EXPECT_EQ(Count("traceinfo"), 1);  // the statement text was data, not SQL

    // Read as doubles, so the times compare as day numbers rather than as text.
    SqliteStatement times(reader.Database(), "select ct, login_time, last_batch from traceinfo");
    ASSERT_TRUE(times.Step());
    EXPECT_DOUBLE_EQ(times.ColumnDouble(0), item.ct);
    EXPECT_DOUBLE_EQ(times.ColumnDouble(1), item.login_time);
    EXPECT_DOUBLE_EQ(times.ColumnDouble(2), item.last_batch);
}

TEST_F(TraceInfoTest, CommaDecimalLocaleStillStoresAndComparesDayNumbers) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Kept so the locale can be restored at the end.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    EXPECT_STREQ(buffer, "1,5");  // the locale is really in effect

    history_.Open(HistoryPath());
    // The last second before the purge limit below, so its row must go.
    TDateTime dayBefore = EncodeDateTime({2024, 2, 29, 23, 59, 59, 0});
    TDateTime poll = EncodeDateTime({2024, 3, 1, 10, 15, 30, 0});
    TProcessList none;
    TProcessList old1 = MakeSnapshot(1, dayBefore);
    history_.WriteSnapshot(none, old1, dayBefore);
    TProcessList current = MakeSnapshot(2, poll);
    history_.WriteSnapshot(old1, current, poll);
    history_.WriteAlert("alert", 1, "", poll);
    // The limit is the start of the poll's day: the row of the day before is older and goes, the
    // poll's rows and the alert stay.
    history_.Purge(EncodeDate(2024, 3, 1));

    HistoryReader reader(HistoryPath());
    // Only the poll's time remains, so storing and comparing ct gave the same day numbers as under
    // the C locale.
    SqliteStatement cts(reader.Database(), "select distinct ct from traceinfo");
    ASSERT_TRUE(cts.Step());
    EXPECT_DOUBLE_EQ(cts.ColumnDouble(0), poll);
    EXPECT_FALSE(cts.Step());
    SqliteStatement alert(reader.Database(), "select ct from alertinfo");
    ASSERT_TRUE(alert.Step());
    EXPECT_DOUBLE_EQ(alert.ColumnDouble(0), poll);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(TraceInfoTest, PurgeRemovesOldRowsAndKeepsTheOpenInterval) {
    history_.Open(HistoryPath());
    TDateTime day = EncodeDate(2024, 3, 10);
    TProcessList none;
    // A closed interval ten days back, then an interval that began five days back and is open.
    TProcessList old = MakeSnapshot(2, day - 10);
    history_.WriteSnapshot(none, old, day - 10);
    // An hour (1/24 day) later the process list is empty, which closes the first interval.
    history_.WriteSnapshot(old, none, day - 10 + 1.0 / 24);
    TProcessList openSince = MakeSnapshot(1, day - 5);
    history_.WriteSnapshot(none, openSince, day - 5);
    // Built now but written only after the first purge.
    TProcessList today = MakeSnapshot(3, day + 0.5);
    history_.WriteAlert("old alert", 0, "", day - 10);
    history_.WriteAlert("new alert", 2, "timeout", day + 0.5);

    // Every traceinfo row, the old alert and the closed interval are older than the limit and go;
    // the interval open since five days back stays although it began before the limit.
    history_.Purge(day - 2);

    HistoryReader reader(HistoryPath());
    EXPECT_EQ(reader.Count("traceinfo"), 0);
    auto alerts = reader.Rows("select message from alertinfo");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0][0], "new alert");
    auto intervals = Intervals();
    ASSERT_EQ(intervals.size(), 1u);
    EXPECT_DOUBLE_EQ(intervals[0].begintime, day - 5);
    EXPECT_FALSE(intervals[0].endtime.has_value());

    // Rows on or after the limit stay.
    history_.WriteSnapshot(openSince, today, day + 0.5);
    // The three rows at noon on the limit day lie after it and stay.
    history_.Purge(day);
    EXPECT_EQ(Count("traceinfo"), 3);
}

TEST_F(TraceInfoTest, CloseOpenIntervalEndsOnlyAnOpenNewestInterval) {
    history_.Open(HistoryPath());
    history_.CloseOpenInterval();  // no interval yet: nothing happens
    EXPECT_EQ(Count("monitorinfo"), 0);

    TProcessList none;
    TProcessList first = MakeSnapshot(2, PollTime(1));
    history_.WriteSnapshot(none, first, PollTime(1));
    // An interval of one poll is closed at that same poll time.
    history_.CloseOpenInterval();
    auto rows = Intervals();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0].endtime.has_value());
    EXPECT_DOUBLE_EQ(*rows[0].endtime, PollTime(1));

    TProcessList second = MakeSnapshot(2, PollTime(2));
    // An empty previous snapshot opens a new interval at poll 2; poll 3 with the same count moves
    // its end to poll 3.
    history_.WriteSnapshot(none, second, PollTime(2));
    TProcessList third = MakeSnapshot(2, PollTime(3));
    history_.WriteSnapshot(second, third, PollTime(3));
    history_.CloseOpenInterval();  // already closed at PollTime(3): unchanged
    rows = Intervals();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(*rows[1].endtime, PollTime(3));
}

TEST_F(TraceInfoTest, WriteAlertCutsTheResultAndKeepsTheMessageWhole) {
    history_.Open(HistoryPath());
    std::string message =
        "A blocked event longer than 30 seconds occurrence on \"db'1\" server.\r\r" +
        std::string(3000, 'h');
    // Status is stored as given; the result is cut to 255 characters and then trimmed, leaving 253
    // r's.
    history_.WriteAlert(message, 2, "  " + std::string(300, 'r'), PollTime(1));
    HistoryReader reader(HistoryPath());
    auto rows = reader.Rows("select message, status, result from alertinfo");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], message);
    EXPECT_EQ(rows[0][1], "2");
    EXPECT_EQ(rows[0][2], std::string(253, 'r'));
}

TEST_F(TraceInfoTest, FailingInsertLeavesNoPartOfTheSnapshot) {
    history_.Open(HistoryPath());
    TProcessList none;
    TProcessList first = MakeSnapshot(2, PollTime(1));
    history_.WriteSnapshot(none, first, PollTime(1));
    {
        // A separate read-write connection adds a trigger that aborts any insert of spid 666; the
        // scope closes it before the next write.
        SqliteDatabase other(HistoryPath(), SQLITE_OPEN_READWRITE);
        other.Execute(
            "create trigger refuse before insert on traceinfo when new.spid = 666 "
            "begin select raise(abort, 'refused by test'); end");
    }
    TProcessList failing = MakeSnapshot(3, PollTime(2));
    // The third row is the one refused, after two rows of the same poll could already have been
    // inserted.
    failing.Items(2).spid = 666;
    try {
        history_.WriteSnapshot(first, failing, PollTime(2));
        FAIL() << "the insert should fail";
    } catch (const HistoryError& error) {
        // The error carries both SQLite's message and the file's path.
        EXPECT_NE(std::string(error.what()).find("refused by test"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find(HistoryPath()), std::string::npos);
    }
    // Still the first poll's 2 rows: the refused poll's earlier inserts were undone with it.
    EXPECT_EQ(Count("traceinfo"), 2);
    // The change from 2 to 3 processes would have ended this interval; it is still open.
    auto rows = Intervals();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].endtime.has_value());  // the interval update was rolled back too

    // The connection is usable again for the next poll.
    TProcessList next = MakeSnapshot(3, PollTime(3));
    // The same 2-to-3 change now succeeds: 3 more rows, the first interval closes and a second
    // opens.
    history_.WriteSnapshot(first, next, PollTime(3));
    EXPECT_EQ(Count("traceinfo"), 5);
    EXPECT_EQ(Intervals().size(), 2u);
}

TEST_F(TraceInfoTest, OperationsOnAClosedObjectRaise) {
    TProcessList none;
    TProcessList current = MakeSnapshot(1, PollTime(1));
    // history_ was never opened, and each of these calls raises HistoryError.
    EXPECT_THROW(history_.WriteSnapshot(none, current, PollTime(1)), HistoryError);
    EXPECT_THROW(history_.Purge(1), HistoryError);
    EXPECT_THROW(history_.OpenIntervals(), HistoryError);
}

}  // namespace
