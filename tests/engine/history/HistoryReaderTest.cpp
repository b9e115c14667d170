#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HistoryTestSupport.h"
#include "engine/history/HistoryReader.h"
#include "engine/history/TraceInfo.h"
#include "support/TempProfile.h"

using namespace quenvar;
using namespace quenvar::test;

namespace {

TDateTime At(int day, int hour, int minute, int second) {
    return EncodeDateTime({2024, 3, day, hour, minute, second, 0});
}

// Files written by the monitor's own object; the reader runs on a second object, as the view's.
class HistoryReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        writer_.Open(HistoryPath());
        view_.Open(HistoryPath());
    }

    std::string HistoryPath() const { return profile_.DataHome() + "/server.data"; }

    // One poll with count processes (0: no blocking), continuing the writer's run of polls.
    void Poll(int count, TDateTime pollTime, int firstSpid = 51) {
        TProcessList current = MakeSnapshot(count, pollTime, firstSpid);
        writer_.WriteSnapshot(previous_, current, pollTime);
        previous_ = std::move(current);
    }

    // An interval of count processes from begin until blocking ends at end.
    void Interval(int count, TDateTime begin, TDateTime end) {
        Poll(count, begin);
        Poll(0, end);
    }

    TempProfile profile_;
    TTraceInfo writer_;
    TTraceInfo view_;
    THistoryReader reader_{view_};
    TProcessList previous_;
};

TEST_F(HistoryReaderTest, ADayHoldsEveryIntervalThatOverlapsIt) {
    Interval(1, At(1, 10, 0, 0), At(1, 11, 0, 0));     // the day before only
    Interval(2, At(1, 23, 0, 0), At(2, 0, 0, 20));     // ends early on the day
    Interval(3, At(2, 10, 0, 0), At(2, 10, 4, 59));    // within the day
    Interval(4, At(2, 23, 59, 50), At(4, 1, 0, 0));    // across the whole next day
    Interval(5, At(4, 0, 0, 0) + 2, At(4, 0, 0, 0) + 3);  // days later
    Poll(6, At(3, 0, 0, 0) + 1.0 / 24);  // 01:00 on the 3rd, one poll so far: no endtime

    auto Counts = [&](int day) {
        std::vector<int> counts;
        for (const THistoryInterval& interval : reader_.IntervalsOverlapping(At(day, 12, 0, 0)))
            counts.push_back(interval.processnum);
        return counts;
    };
    EXPECT_EQ(Counts(2), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Counts(3), (std::vector<int>{4, 6}));  // blocking across the whole day shows
    EXPECT_EQ(Counts(1), (std::vector<int>{1, 2}));
    EXPECT_EQ(Counts(5), (std::vector<int>{}));

    std::vector<THistoryInterval> onThe3rd = reader_.IntervalsOverlapping(At(3, 0, 0, 0));
    ASSERT_EQ(onThe3rd.size(), 2u);
    EXPECT_EQ(onThe3rd[0], (THistoryInterval{At(2, 23, 59, 50), At(4, 1, 0, 0), 4}));
    EXPECT_FALSE(onThe3rd[1].endtime.has_value());
}

// Polls of one interval that runs across midnight, then a pause, then a later interval.
TEST_F(HistoryReaderTest, TheSnapshotAtAMomentIsTheLatestPollAtOrBeforeItInItsInterval) {
    Poll(2, At(1, 23, 59, 50), 51);
    Poll(2, At(2, 0, 0, 10), 61);
    Poll(2, At(2, 0, 0, 30), 71);
    Poll(0, At(2, 0, 0, 40));
    Poll(3, At(2, 10, 0, 0), 81);
    Poll(3, At(2, 10, 0, 20), 91);

    struct Case {
        std::string name;
        TDateTime moment;
        std::vector<int> spids;
    } cases[] = {
        {"before midnight, in an interval crossing it", At(1, 23, 59, 58), {51, 52}},
        {"after midnight", At(2, 0, 0, 15), {61, 62}},
        {"exactly at a poll", At(2, 0, 0, 30), {71, 72}},
        {"at the end of the interval", At(2, 0, 0, 40), {71, 72}},
        {"between intervals", At(2, 5, 0, 0), {}},
        {"before any interval", At(1, 12, 0, 0), {}},
        {"in the later interval", At(2, 10, 0, 19), {81, 82, 83}},
        {"at the later interval's last poll", At(2, 10, 0, 20), {91, 92, 93}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> spids;
        for (const TProcessItem& item : reader_.SnapshotAt(c.moment))
            spids.push_back(item.spid);
        EXPECT_EQ(spids, c.spids);
    }
}

TEST_F(HistoryReaderTest, AStoredRowComesBackAsTheViewShowsIt) {
    TProcessList current = MakeSnapshot(1, At(2, 9, 0, 0));
    TProcessItem& written = current.Items(0);
    written.program_name = "  " + std::string(300, 'p');
    writer_.WriteSnapshot(previous_, current, written.ct);

    TProcessList read = reader_.SnapshotAt(At(2, 9, 0, 0));
    ASSERT_EQ(read.Count(), 1);
    TProcessItem expected = written;
    expected.program_name = std::string(253, 'p');  // as stored: cut to 255, then trimmed
    expected.newevent = false;                      // flags are the poll's, never read back
    expected.newblocking = false;
    EXPECT_EQ(read.Items(0), expected);
}

// The moment lookup must use the index on ct, not scan a million rows.
TEST_F(HistoryReaderTest, TheMomentLookupUsesTheIndexOnCt) {
    HistoryReader plans(HistoryPath());
    for (const std::string& sql :
         {std::string(THistoryReader::kLatestPollSql),
          "select * from traceinfo" + std::string(THistoryReader::kPollRowsSqlTail)}) {
        SCOPED_TRACE(sql);
        std::string plan;
        for (const auto& row : plans.Rows("explain query plan " + sql))
            plan += row.back() + "\n";
        EXPECT_NE(plan.find("INDEX ct_idx"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
    }
}

TEST_F(HistoryReaderTest, AlertsComeInIdOrderAndCanBeDeletedOneOrAll) {
    writer_.WriteAlert("first", 0, "", At(2, 10, 0, 0));
    writer_.WriteAlert("second", 2, "refused", At(1, 9, 0, 0));
    writer_.WriteAlert("third", 1, "", At(2, 11, 0, 0));

    std::vector<THistoryAlert> alerts = reader_.Alerts();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[1], (THistoryAlert{alerts[0].id + 1, At(1, 9, 0, 0), "second", 2, "refused"}));
    EXPECT_EQ(alerts[2].message, "third");

    reader_.DeleteAlert(alerts[1].id);
    alerts = reader_.Alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, "first");
    EXPECT_EQ(alerts[1].message, "third");

    reader_.DeleteAllAlerts();
    EXPECT_TRUE(reader_.Alerts().empty());
    writer_.WriteAlert("after the clear", 1, "", At(2, 12, 0, 0));
    EXPECT_EQ(reader_.Alerts().size(), 1u);
}

}  // namespace
