#include "engine/history/ReportRanking.h"

#include "engine/history/DataStorage.h"
#include "engine/history/ReportDefinitions.h"
#include "engine/history/SqliteDatabase.h"
#include "engine/history/SqliteStatement.h"
#include "engine/history/SqliteTransaction.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quenvar {

namespace {

// The rows every report reads: head blockers polled within ?1..?2.
const std::string kHeadBlockersInPeriod = " where blockname = '' and ct >= ?1 and ct <= ?2";
const std::string kFirstSamplesOnly = " and NewBlocking = 1";

// A poll time as whole seconds since the day-number epoch (poll times are whole seconds).
std::string WholeSeconds(const std::string& dayNumber) {
    return "cast(round(" + dayNumber + " * 86400) as integer)";
}

std::string RowFilter(bool firstSamplesOnly) {
    return kHeadBlockersInPeriod + (firstSamplesOnly ? kFirstSamplesOnly : "");
}

void RunBound(SqliteDatabase& database, const std::string& sql, TDateTime first,
              TDateTime second) {
    SqliteStatement statement(database, sql);
    statement.Bind(1, first);
    statement.Bind(2, second);
    statement.Execute();
}

// A process and a second: a selected row's poll second, or an event's first-seen second.
struct ProcessSecond {
    int64_t spid;
    int64_t second;
    bool operator==(const ProcessSecond&) const = default;
};
struct ProcessSecondHash {
    size_t operator()(const ProcessSecond& key) const {
        return std::hash<int64_t>()(key.second * 1000003 + key.spid);
    }
};
using ProbeSet = std::unordered_set<ProcessSecond, ProcessSecondHash>;

// The events of one process first seen in one second, one per database and statement.
struct Event {
    std::string dbname;
    std::string sqlcommand;
    int64_t longest;
};
using EventDurations = std::unordered_map<ProcessSecond, std::vector<Event>, ProcessSecondHash>;

ProbeSet ReadProbes(SqliteDatabase& database) {
    ProbeSet probes;
    SqliteStatement query(database, "select spid, " + WholeSeconds("ct") +
                                        " from ti_temp where spid is not null");
    while (query.Step())
        probes.insert({query.ColumnInt64(0), query.ColumnInt64(1)});
    return probes;
}

bool NearProbe(const ProbeSet& probes, int64_t spid, int64_t firstSeen) {
    return probes.contains({spid, firstSeen - 1}) || probes.contains({spid, firstSeen}) ||
           probes.contains({spid, firstSeen + 1});
}

// The ct index pays only when it skips history before moment; otherwise a plain scan reads
// the table in order.
bool HistoryBefore(SqliteDatabase& database, TDateTime moment) {
    SqliteStatement oldest(database, "select min(ct) from traceinfo");
    return oldest.Step() && !oldest.IsNull(0) && oldest.ColumnDouble(0) < moment;
}

void AddSample(EventDurations& events, const ProcessSecond& key, std::string_view dbname,
               std::string_view sqlcommand, int64_t dt) {
    std::vector<Event>& sameSecond = events[key];
    for (Event& event : sameSecond) {
        if (event.dbname == dbname && event.sqlcommand == sqlcommand) {
            event.longest = std::max(event.longest, dt);
            return;
        }
    }
    sameSecond.push_back({std::string(dbname), std::string(sqlcommand), dt});
}

EventDurations LongestEvents(SqliteDatabase& database, const ProbeSet& probes,
                             TDateTime scanFrom) {
    EventDurations events;
    if (probes.empty())
        return events;
    const std::string ct = HistoryBefore(database, scanFrom) ? "ct" : "+ct";
    SqliteStatement scan(database, "select spid, " + WholeSeconds("ct") +
                                       " - dt, dt, dbname, sqlcommand from traceinfo where " + ct +
                                       " >= ?1 and spid is not null and dt is not null");
    scan.Bind(1, scanFrom);
    while (scan.Step()) {
        const ProcessSecond key{scan.ColumnInt64(0), scan.ColumnInt64(1)};
        if (!NearProbe(probes, key.spid, key.second) || scan.IsNull(3) || scan.IsNull(4))
            continue;
        AddSample(events, key, scan.ColumnView(3), scan.ColumnView(4), scan.ColumnInt64(2));
    }
    return events;
}

std::optional<int64_t> LongestNear(const EventDurations& events, int64_t spid, int64_t second,
                                   std::string_view dbname, std::string_view sqlcommand) {
    std::optional<int64_t> longest;
    for (int64_t firstSeen = second - 1; firstSeen <= second + 1; ++firstSeen) {
        auto sameSecond = events.find({spid, firstSeen});
        if (sameSecond == events.end())
            continue;
        for (const Event& event : sameSecond->second) {
            if (event.dbname == dbname && event.sqlcommand == sqlcommand &&
                (!longest || event.longest > *longest))
                longest = event.longest;
        }
    }
    return longest;
}

// Sets ndt of every row of ti_temp that has a duration.
void WriteDurations(SqliteDatabase& database, const EventDurations& events) {
    if (events.empty())
        return;
    std::vector<std::pair<int64_t, int64_t>> durations;  // rowid, ndt
    {
        SqliteStatement rows(database, "select rowid, spid, " + WholeSeconds("ct") +
                                           ", dbname, sqlcommand from ti_temp where spid is not "
                                           "null and dbname is not null and sqlcommand is not "
                                           "null");
        while (rows.Step()) {
            const std::optional<int64_t> ndt =
                LongestNear(events, rows.ColumnInt64(1), rows.ColumnInt64(2),
                            rows.ColumnView(3), rows.ColumnView(4));
            if (ndt)
                durations.emplace_back(rows.ColumnInt64(0), *ndt);
        }
    }
    database.Execute("savepoint report_durations");
    try {
        SqliteStatement update(database, "update ti_temp set ndt = ?1 where rowid = ?2");
        for (const auto& [rowid, ndt] : durations) {
            update.Bind(1, ndt);
            update.Bind(2, rowid);
            update.Execute();
        }
    } catch (...) {
        database.Execute("rollback to report_durations");
        database.Execute("release report_durations");
        throw;
    }
    database.Execute("release report_durations");
}

}  // namespace

TReportRanking::TReportRanking(TDataStorage& history, NdtMethod method)
    : history_(history), method_(method) {}

std::vector<TReportLine> TReportRanking::Rank(int tag, TDateTime start, TDateTime end) {
    const TReportSubject& subject = ReportSubjectOf(tag);
    const TReportMeasure& measure = ReportMeasureOf(tag);
    auto lock = history_.Lock();
    if (measure.duration)
        SelectDurationRows(start, end, measure.firstSamplesOnly);
    try {
        FillReporting(measure, subject.column, start, end);
    } catch (...) {
        DropDurationRows();
        throw;
    }
    DropDurationRows();
    return ReadReporting();
}

std::vector<TRowDuration> TReportRanking::Durations(TDateTime start, TDateTime end,
                                                    bool firstSamplesOnly) {
    auto lock = history_.Lock();
    SelectDurationRows(start, end, firstSamplesOnly);
    std::vector<TRowDuration> rows;
    {
        SqliteStatement query(history_.Database(), "select id, ndt from ti_temp order by id");
        while (query.Step()) {
            TRowDuration row{query.ColumnInt64(0), std::nullopt};
            if (!query.IsNull(1))
                row.ndt = query.ColumnInt64(1);
            rows.push_back(row);
        }
    }
    DropDurationRows();
    return rows;
}

void TReportRanking::SelectDurationRows(TDateTime start, TDateTime end, bool firstSamplesOnly) {
    DropDurationRows();
    const std::string rowFilter = RowFilter(firstSamplesOnly);
    if (method_ == NdtMethod::Literal)
        SelectDurationRowsLiteral(rowFilter, start, end);
    else
        SelectDurationRowsIndexed(rowFilter, start, end);
}

// SQLite has no "select ... into": the table is created from the select. Jet's
// Abs(DateDiff("s", b.ct, DateAdd("s", b.dt, a.ct))) is a.ct - b.ct + b.dt in whole seconds.
void TReportRanking::SelectDurationRowsLiteral(const std::string& rowFilter, TDateTime start,
                                               TDateTime end) {
    RunBound(history_.Database(),
             "create temp table ti_temp as select *, (select max(dt) from traceinfo b where "
             "abs(round((a.ct - b.ct) * 86400) + b.dt) <= 1 and a.dbname = b.dbname and "
             "a.spid = b.spid and a.sqlcommand = b.sqlcommand) as ndt from traceinfo a" +
                 rowFilter,
             start, end);
}

// The same values in three passes instead of one scan of traceinfo per selected row:
//  1. the selected rows go into ti_temp with an empty ndt; their (spid, poll second) pairs are
//     the probes;
//  2. one scan of traceinfo groups the rows whose first-seen second lies within one second of a
//     probe of their spid into events (dbname, spid, sqlcommand, first-seen second) with their
//     largest dt, in a hash table;
//  3. each selected row takes the largest dt of the events of its dbname, spid and statement
//     first seen within one second of its poll time.
// dt is never negative (the poll stores an absolute value), so a row first seen near the period
// was polled no earlier than one second before its start: the scan begins there. Rows with a
// null in a compared column match nothing, as in the definition.
void TReportRanking::SelectDurationRowsIndexed(const std::string& rowFilter, TDateTime start,
                                               TDateTime end) {
    SqliteDatabase& database = history_.Database();
    RunBound(database,
             "create temp table ti_temp as select *, cast(null as integer) as ndt from traceinfo" +
                 rowFilter,
             start, end);
    const ProbeSet probes = ReadProbes(database);
    const EventDurations events = LongestEvents(database, probes, start - 2 / kSecondsPerDay);
    WriteDurations(database, events);
}
void TReportRanking::DropDurationRows() {
    history_.Database().Execute("drop table if exists temp.ti_temp");
}

void TReportRanking::FillReporting(const TReportMeasure& measure, const std::string& column,
                                   TDateTime start, TDateTime end) {
    SqliteDatabase& database = history_.Database();
    const std::string aggregate = measure.aggregate;
    const std::string source =
        measure.duration ? std::string(" from ti_temp")
                         : " from traceinfo" + RowFilter(measure.firstSamplesOnly);
    // Equal values keep a stable order, by the subject's text.
    const std::string ranking = "insert into reporting (f1, f2) select " + column + " as f1, " +
                                aggregate + " as f2" + source + " group by " + column +
                                " order by " + aggregate + " desc, " + column;

    SqliteTransaction transaction(database);
    database.Execute("delete from reporting");
    SqliteStatement insert(database, ranking);
    if (!measure.duration) {
        insert.Bind(1, start);
        insert.Bind(2, end);
    }
    insert.Execute();
    if (database.Changes() == 0) {
        database.Execute(
            "insert into reporting (f0, f1, f2, f3, f4, f5, f6) values ('', '', 0, 0, 0, 0, 0)");
    } else {
        database.Execute(
            "update reporting set f0 = cast(ranked.n as text) from (select rowid as line, "
            "row_number() over (order by rowid) as n from reporting) as ranked "
            "where reporting.rowid = ranked.line");
    }
    transaction.Commit();
}

std::vector<TReportLine> TReportRanking::ReadReporting() {
    SqliteStatement query(history_.Database(),
                          "select f0, f1, f2 from reporting order by rowid");
    std::vector<TReportLine> lines;
    while (query.Step()) {
        TReportLine line{query.ColumnText(0), query.ColumnText(1), std::nullopt};
        if (!query.IsNull(2))
            line.value = query.ColumnDouble(2);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace quenvar
