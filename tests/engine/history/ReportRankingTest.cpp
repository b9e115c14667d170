/*
 * Checks the ranked reports computed over a history file. Write turns a list of samples into polls
 * through a writer TTraceInfo, carrying the previous snapshot from poll to poll, and
 * TReportRanking then ranks a report tag over a period on a second object opened on the same file.
 * The cases pin down which rows count (first samples of events, head blockers only, the period's
 * edges), what an empty period yields, how lines are numbered, that no working table is left in
 * the file, and that the indexed duration method agrees with the literal one on random polls.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "HistoryTestSupport.h"
#include "engine/history/ReportDefinitions.h"
#include "engine/history/ReportRanking.h"
#include "engine/history/TraceInfo.h"
#include "support/TempProfile.h"

using namespace quenvar;
using namespace quenvar::test;

namespace {

const TDateTime kDay = EncodeDate(2024, 3, 1);

// TDateTime counts days, so dayOffset adds whole days; At(0, 0, 0, 1) is the next midnight.
TDateTime At(int hour, int minute, int second, int dayOffset = 0) {
    return kDay + dayOffset + EncodeTime(hour, minute, second, 0);
}

// The period a fresh report dialog proposes for kDay.
const TDateTime kDayStart = kDay + EncodeTime(0, 0, 0, 1);
// With kDayStart one millisecond after midnight and kDayEnd at 23:59:59, a sample at 00:00:00
// falls outside the period and one at 23:59:59 inside it, as WriteDay's edge samples use.
const TDateTime kDayEnd = kDay + EncodeTime(23, 59, 59, 0);

// dt is the seconds a process has been blocking at this sample, and firstOfEvent becomes
// newblocking, marking the sample that starts an event.
struct Sample {
    TDateTime ct;
    int spid;
    std::string sql;
    int dt;
    bool firstOfEvent;
    std::string host = "app01";
    std::string program = "Billing";
    std::string blockname = "";  // empty: a head blocker
    int cpu = 0;
};

// Starts from MakeProcess so fields a Sample does not set keep distinct values, then overrides the
// ones the reports group or measure by.
TProcessItem Row(const Sample& sample) {
    TProcessItem item = MakeProcess(sample.spid, sample.ct);
    item.sqlcommand = sample.sql;
    item.dt = sample.dt;
    item.newblocking = sample.firstOfEvent;
    item.hostname = sample.host;
    item.program_name = sample.program;
    item.blockname = sample.blockname;
    item.cpu = sample.cpu;
    return item;
}

// A history file written by the monitor's own object; the reports run on a second object on the
// same file, as the view's.
class ReportRankingTest : public ::testing::Test {
protected:
    void SetUp() override {
        writer_.Open(Path());
        view_.Open(Path());
    }

    std::string Path() const { return profile_.DataHome() + "/server.data"; }

    // Each run of samples with one poll time is one poll.
    void Write(const std::vector<Sample>& samples) {
        TProcessList poll;
        for (size_t i = 0; i < samples.size(); ++i) {
            poll.Add() = Row(samples[i]);
            // Samples must come sorted by ct: a poll ends where the next sample's time differs,
            // and a later sample with an earlier time would start a separate poll.
            if (i + 1 == samples.size() || samples[i + 1].ct != samples[i].ct) {
                writer_.WriteSnapshot(previous_, poll, samples[i].ct);
                // previous_ outlives the call, so a second Write continues the same run of polls.
                previous_ = std::move(poll);
                // Reassigned after the move so the next poll starts from an empty list.
                poll = TProcessList();
            }
        }
    }

    // Statement A starts three blocked events and B one; a blocked process runs C; two more
    // statements are polled at the edges of the day.
    void WriteDay() {
        // Worked numbers: A's events start at 10:00, 11:00 and 12:00 with longest dt 10, 3 and 0,
        // so frequency 3, average duration 13/3, total 13; first-sample CPU averages (100 + 40 +
        // 10) / 3 = 50 and the largest sample CPU is 900. C runs under a blocker (blockname "app01
        // (51)") and never counts; AtMidnight and NextMidnight fall outside the period.
        Write({
            {At(0, 0, 0), 57, "AtMidnight", 0, true, ""},
            {At(10, 0, 0), 51, "A", 0, true, "app01", "Billing", "", 100},
            {At(10, 0, 0), 60, "C", 0, true, "app02", "Billing", "app01 (51)"},
            {At(10, 0, 5), 51, "A", 5, false, "app01", "Billing", "", 500},
            {At(10, 0, 5), 60, "C", 5, false, "app02", "Billing", "app01 (51)"},
            {At(10, 0, 10), 51, "A", 10, false, "app01", "Billing", "", 900},
            {At(11, 0, 0), 51, "A", 0, true, "app01", "Billing", "", 40},
            {At(11, 0, 3), 51, "A", 3, false, "app01", "Billing", "", 60},
            {At(12, 0, 0), 51, "A", 0, true, "app01", "Billing", "", 10},
            {At(13, 0, 0), 52, "B", 0, true, "", "Reports", "", 7},
            {At(13, 0, 20), 52, "B", 20, false, "", "Reports", "", 8},
            {At(23, 59, 59), 53, "LastSecond", 0, true, "", "Reports", "", 1},
            {At(0, 0, 0, 1), 58, "NextMidnight", 0, true, ""},
        });
    }

    // A fresh TReportRanking on the view object for each call; the period defaults to the whole of
    // kDay.
    std::vector<TReportLine> Rank(int tag, TDateTime start = kDayStart, TDateTime end = kDayEnd) {
        return TReportRanking(view_).Rank(tag, start, end);
    }

    TempProfile profile_;
    TTraceInfo writer_;
    TTraceInfo view_;
    TProcessList previous_;
};

// The rank is text, so an empty line can carry "" instead of a number.
TReportLine Line(int rank, std::string text, double value) {
    return {std::to_string(rank), std::move(text), value};
}

// Tags 30 and -1 are rejected with std::out_of_range, while 0, 12 and 29 map to names built from
// subject and measure.
TEST(ReportDefinitions, ButtonsAreNamedAndCaptionedBySubjectAndMeasure) {
    EXPECT_EQ(ReportButtonName(12), "btnTopHostbyAverageCPUTime");
    EXPECT_EQ(ReportCaption(12), "Top Host by Average CPU Time");
    EXPECT_EQ(ReportButtonName(0), "btnTopSQLbyFrequency");
    EXPECT_EQ(ReportCaption(29), "Top Program by Maximal IO");
    EXPECT_THROW(ReportCaption(30), std::out_of_range);
    EXPECT_THROW(ReportCaption(-1), std::out_of_range);
}

TEST_F(ReportRankingTest, RanksTheHeadBlockersOfTheDayByEachMeasure) {
    WriteDay();
    struct Case {
        const char* what;
        int tag;
        std::vector<TReportLine> lines;
    };
    // For tag 10, A's three events give app01 3, while B and LastSecond, both without a host, add
    // up to one "" line of 2.
    const std::vector<Case> cases{
        {"each event counts once; midnight is out, 23:59:59 in; blocked rows never count",
         0,
         {Line(1, "A", 3), Line(2, "B", 1), Line(3, "LastSecond", 1)}},
        {"an event lasts its longest sample",
         1,
         {Line(1, "B", 20), Line(2, "A", 13.0 / 3), Line(3, "LastSecond", 0)}},
        {"first samples' CPU", 2, {Line(1, "A", 50), Line(2, "B", 7), Line(3, "LastSecond", 1)}},
        {"events' durations added",
         4,
         {Line(1, "B", 20), Line(2, "A", 13), Line(3, "LastSecond", 0)}},
        {"every sample's CPU for the maximum",
         8,
         {Line(1, "A", 900), Line(2, "B", 8), Line(3, "LastSecond", 1)}},
        {"head blockers without a host form one line", 10, {Line(1, "app01", 3), Line(2, "", 2)}},
        {"programs by maximal duration", 27, {Line(1, "Reports", 20), Line(2, "Billing", 10)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rank(c.tag), c.lines) << c.what;
}

// The later samples of an event that began before the period have no duration of their own:
// they make a line only where every sample counts.
TEST_F(ReportRankingTest, MaximalDurationCountsEverySampleAndAverageOnlyFirstSamples) {
    // A's event starts at 09:59:58, before the period from 10:00:00, so inside the period only its
    // later samples (dt 2 and 6) remain; B starts at 10:00:04.
    Write({
        {At(9, 59, 58), 51, "A", 0, true, "app01", "Early"},
        {At(10, 0, 0), 51, "A", 2, false, "app01", "Early"},
        {At(10, 0, 4), 51, "A", 6, false, "app01", "Early"},
        {At(10, 0, 4), 52, "B", 0, true, "app02", "Late"},
    });
    const TDateTime from = At(10, 0, 0);
    // The average report counts first samples only, so Early's event, whose first sample lies
    // before the period, drops out.
    EXPECT_EQ(Rank(21, from), (std::vector<TReportLine>{Line(1, "Late", 0)}));
    // Counting every sample keeps Early, but with no duration: its value is empty and it ranks
    // after Late's 0.
    EXPECT_EQ(Rank(27, from),
              (std::vector<TReportLine>{Line(1, "Late", 0), {"2", "Early", std::nullopt}}));
}

TEST_F(ReportRankingTest, AnEmptyPeriodGivesOneEmptyLine) {
    WriteDay();
    // No matching rows still yields a single line with empty rank and text and value 0.
    const std::vector<TReportLine> empty{{"", "", 0}};
    EXPECT_EQ(Rank(0, At(14, 0, 0), At(15, 0, 0)), empty);
    EXPECT_EQ(Rank(4, At(14, 0, 0), At(15, 0, 0)), empty);
    EXPECT_EQ(Rank(0, kDayEnd, kDayStart), empty) << "an end before the start";
    // The ranking leaves its lines in the file's reporting table; the empty line is stored with
    // empty text and 0.0 in its numeric columns.
    EXPECT_EQ(HistoryReader(Path()).Rows("select f0, f1, f2, f3, f6 from reporting"),
              (std::vector<std::vector<std::string>>{{"", "", "0.0", "0.0", "0.0"}}));
}

TEST_F(ReportRankingTest, TwentyFiveStatementsAreNumberedOneToTwentyFive) {
    std::vector<Sample> samples;
    // Statement k gets k events, one per second from minute k, so frequencies run 1 to 25 with no
    // ties.
    for (int statement = 1; statement <= 25; ++statement)
        for (int event = 0; event < statement; ++event)
            samples.push_back(
                {At(10, statement, event), 51, "S" + std::to_string(statement), 0, true});
    Write(samples);
    std::vector<TReportLine> lines = Rank(0);
    ASSERT_EQ(lines.size(), 25u);
    for (int n = 1; n <= 25; ++n)
        EXPECT_EQ(lines[n - 1], Line(n, "S" + std::to_string(26 - n), 26 - n));
    // The last stored rank is 25, so numbering in the reporting table reaches the last of the 25
    // lines.
    EXPECT_EQ(HistoryReader(Path()).Rows("select f0 from reporting order by rowid").back(),
              (std::vector<std::string>{"25"}));
}

// Tags 1 and 7 are duration reports; afterwards only the five schema tables are in the file, so
// any working table they use does not persist there.
TEST_F(ReportRankingTest, DurationReportsLeaveNoTableBehindInTheFile) {
    WriteDay();
    Rank(1);
    Rank(7);
    HistoryReader other(Path());
    EXPECT_EQ(
        other.Rows("select name from sqlite_master where type = 'table' order by name"),
        (std::vector<std::vector<std::string>>{
            {"alertinfo"}, {"monitorinfo"}, {"reporting"}, {"sqlite_sequence"}, {"traceinfo"}}));
}

// Random polls of a few processes, databases and statements, with durations that often do and
// often do not fit the poll times: the fast ndt must agree with the definition row by row.
TEST_F(ReportRankingTest, IndexedDurationsEqualTheLiteralDefinition) {
    // A fixed seed makes every run draw the same polls, so a mismatch can be reproduced.
    std::mt19937 random(20240301);
    auto pick = [&](int count) { return static_cast<int>(random() % count); };
    const std::vector<std::string> statements{"X", "Y", "select 1", ""};
    const std::vector<std::string> databases{"sales", "hr"};
    std::vector<Sample> samples;
    TDateTime poll = At(9, 0, 0);
    for (int polls = 0; polls < 400; ++polls) {
        poll += (1 + pick(4)) / kSecondsPerDay;
        const int rows = 1 + pick(4);
        for (int row = 0; row < rows; ++row) {
            Sample sample{poll,
                          51 + pick(4),
                          statements[pick(4)],
                          pick(3) ? pick(8) : pick(40),
                          pick(2) == 0,
                          "h" + std::to_string(pick(3)),
                          "p" + std::to_string(pick(3)),
                          pick(3) ? "" : "h1 (52)",
                          pick(100)};
            samples.push_back(sample);
        }
    }
    Write(samples);
    // Every fifth row in another database.
    SqliteDatabase direct(Path(), SQLITE_OPEN_READWRITE);
    direct.SetBusyTimeout(10000);
    direct.Execute("update traceinfo set dbname = 'hr' where id % 5 = 0");

    // The two objects differ only in how ndt is computed and read the same rows, so any difference
    // comes from the method.
    TReportRanking indexed(view_, TReportRanking::NdtMethod::Indexed);
    TReportRanking literal(view_, TReportRanking::NdtMethod::Literal);
    const std::vector<std::pair<TDateTime, TDateTime>> periods{
        {kDayStart, kDayEnd}, {At(9, 10, 0), At(9, 20, 0)}, {At(9, 5, 0), At(9, 6, 0)}};
    for (const auto& [start, end] : periods) {
        for (bool firstSamplesOnly : {true, false}) {
            // One TRowDuration per row in the period, with ndt empty where a row gets no duration;
            // firstSamplesOnly limits the rows to event starts.
            std::vector<TRowDuration> expected = literal.Durations(start, end, firstSamplesOnly);
            EXPECT_EQ(indexed.Durations(start, end, firstSamplesOnly), expected);
            size_t withDuration = 0;
            for (const TRowDuration& row : expected)
                withDuration += row.ndt.has_value();
            // Guards against a draw where every ndt is empty, which would make the comparison
            // above pass trivially.
            EXPECT_GT(withDuration, 0u) << "the sample exercises matching rows";
        }
        // The ranked outputs of the tags compared here must also agree, not just the per-row
        // durations.
        for (int tag : {1, 4, 7, 11, 14, 17, 21, 24, 27})
            EXPECT_EQ(indexed.Rank(tag, start, end), literal.Rank(tag, start, end)) << tag;
    }
}

}  // namespace
