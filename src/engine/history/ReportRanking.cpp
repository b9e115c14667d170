#include "engine/history/ReportRanking.h"

#include "engine/history/DataStorage.h"
#include "engine/history/ReportDefinitions.h"
#include "engine/history/SqliteDatabase.h"
#include "engine/history/SqliteStatement.h"
#include "engine/history/SqliteTransaction.h"

#include <sqlite3.h>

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
// What the duration rankings read of a selected row besides its ndt: its id and the columns a
// report groups by. Copying only these keeps ti_temp small.
const std::string kDurationRowColumns = "id, sqlcommand, hostname, program_name";

// A poll time as whole seconds since the day-number epoch (poll times are whole seconds).
std::string WholeSeconds(const std::string& dayNumber) {
    return "cast(round(" + dayNumber + " * 86400) as integer)";
}

std::string RowFilter(bool firstSamplesOnly) {
    return kHeadBlockersInPeriod + (firstSamplesOnly ? kFirstSamplesOnly : "");
}

void RunBound(SqliteDatabase& database, const std::string& sql, TDateTime first, TDateTime second) {
    SqliteStatement statement(database, sql);
    statement.Bind(1, first);
    statement.Bind(2, second);
    statement.Execute();
}

// A process and a second: near a selected row's poll second, or an event's first-seen second.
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

// The selected rows' filter with the period read through the ct index, or, when the period
// holds the whole history, by a plain scan of the table in order.
std::string ScanFilter(SqliteDatabase& database, const std::string& rowFilter, TDateTime start,
                       TDateTime end) {
    // One aggregate per statement, so that each is answered from the ct index.
    auto bound = [&](const char* sql) -> std::optional<TDateTime> {
        SqliteStatement query(database, sql);
        if (!query.Step() || query.IsNull(0))
            return std::nullopt;
        return query.ColumnDouble(0);
    };
    const std::optional<TDateTime> oldest = bound("select min(ct) from traceinfo");
    const std::optional<TDateTime> newest = bound("select max(ct) from traceinfo");
    if (!oldest || !newest || *oldest < start || *newest > end)
        return rowFilter;
    std::string filter = rowFilter;
    for (const char* term : {"ct >= ?1", "ct <= ?2"})
        filter.replace(filter.find(term), 2, "+ct");
    return filter;
}

ProbeSet ReadProbes(SqliteDatabase& database, const std::string& rowFilter, TDateTime start,
                    TDateTime end) {
    ProbeSet probes;
    SqliteStatement query(database, "select spid, " + WholeSeconds("ct") + " from traceinfo" +
                                        rowFilter + " and spid is not null");
    query.Bind(1, start);
    query.Bind(2, end);
    // Each poll second with its neighbours: a first-seen second within one second of a
    // selected row's poll is then one look-up.
    while (query.Step()) {
        const int64_t spid = query.ColumnInt64(0);
        const int64_t second = query.ColumnInt64(1);
        for (int64_t near = second - 1; near <= second + 1; ++near)
            probes.insert({spid, near});
    }
    return probes;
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

EventDurations LongestEvents(SqliteDatabase& database, const ProbeSet& probes, TDateTime scanFrom) {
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
        if (!probes.contains(key) || scan.IsNull(3) || scan.IsNull(4))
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

// The SQL function report_ndt(spid, poll second, dbname, sqlcommand): the duration of the
// events of a selected row, or null. Registered on the connection only while ti_temp is made.
class DurationFunction {
public:
    DurationFunction(SqliteDatabase& database, const EventDurations& events)
        : database_(database), events_(events) {
        Register(&DurationFunction::Call);
    }
    ~DurationFunction() { Register(nullptr); }
    DurationFunction(const DurationFunction&) = delete;
    DurationFunction& operator=(const DurationFunction&) = delete;

private:
    using Callback = void (*)(sqlite3_context*, int, sqlite3_value**);

    void Register(Callback callback) {
        if (sqlite3_create_function_v2(database_.Handle(), "report_ndt", 4,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC, this, callback, nullptr,
                                       nullptr, nullptr) != SQLITE_OK &&
            callback)
            database_.Fail("Cannot prepare the durations of the report");
    }

    static std::string_view Text(sqlite3_value* value) {
        const unsigned char* text = sqlite3_value_text(value);
        return text ? std::string_view(reinterpret_cast<const char*>(text),
                                       static_cast<size_t>(sqlite3_value_bytes(value)))
                    : std::string_view();
    }

    static void Call(sqlite3_context* context, int, sqlite3_value** arguments) {
        auto* self = static_cast<DurationFunction*>(sqlite3_user_data(context));
        for (int i = 0; i < 4; ++i) {
            if (sqlite3_value_type(arguments[i]) == SQLITE_NULL) {
                sqlite3_result_null(context);
                return;
            }
        }
        const std::optional<int64_t> ndt =
            LongestNear(self->events_, sqlite3_value_int64(arguments[0]),
                        sqlite3_value_int64(arguments[1]), Text(arguments[2]), Text(arguments[3]));
        if (ndt)
            sqlite3_result_int64(context, *ndt);
        else
            sqlite3_result_null(context);
    }

    SqliteDatabase& database_;
    const EventDurations& events_;
};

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

// The definition as one statement: the table is created from the select, and "b's first-seen
// moment within one second of a's poll time" is |a.ct - b.ct + b.dt| <= 1 in whole seconds.
void TReportRanking::SelectDurationRowsLiteral(const std::string& rowFilter, TDateTime start,
                                               TDateTime end) {
    RunBound(history_.Database(),
             "create temp table ti_temp as select *, (select max(dt) from traceinfo b where "
             "abs(round((a.ct - b.ct) * 86400) + b.dt) <= 1 and a.dbname = b.dbname and "
             "a.spid = b.spid and a.sqlcommand = b.sqlcommand) as ndt from traceinfo a" +
                 rowFilter,
             start, end);
}

// The same values in a few passes instead of one scan of traceinfo per selected row:
//  1. the (spid, poll second) pairs of the selected rows are the probes;
//  2. one scan of traceinfo gathers the rows whose first-seen second lies within one second of a
//     probe of their spid into events (spid, first-seen second, dbname, sqlcommand) with their
//     largest dt, in a hash table;
//  3. ti_temp is made from the selected rows, each with the largest dt of the events of its
//     dbname, spid and statement first seen within one second of its poll time.
// dt is never negative (the poll stores an absolute value), so a row first seen near the period
// was polled no earlier than one second before its start: the scan begins there. Rows with a
// null in a compared column match nothing, as in the definition.
void TReportRanking::SelectDurationRowsIndexed(const std::string& rowFilter, TDateTime start,
                                               TDateTime end) {
    SqliteDatabase& database = history_.Database();
    // The passes read one snapshot of the history, whatever the monitor commits meanwhile.
    database.Execute("begin");
    try {
        const std::string filter = ScanFilter(database, rowFilter, start, end);
        const ProbeSet probes = ReadProbes(database, filter, start, end);
        const EventDurations events = LongestEvents(database, probes, start - 2 / kSecondsPerDay);
        DurationFunction duration(database, events);
        RunBound(database,
                 "create temp table ti_temp as select " + kDurationRowColumns +
                     ", cast(report_ndt(spid, " +
                     WholeSeconds("ct") +
                     ", dbname, sqlcommand) as integer) as ndt from traceinfo" + filter,
                 start, end);
    } catch (...) {
        try {
            database.Execute("rollback");
        } catch (...) {
            // SQLite may have ended the transaction already; the first failure is the one to tell.
        }
        throw;
    }
    database.Execute("commit");
}

void TReportRanking::DropDurationRows() {
    history_.Database().Execute("drop table if exists temp.ti_temp");
}

void TReportRanking::FillReporting(const TReportMeasure& measure, const std::string& column,
                                   TDateTime start, TDateTime end) {
    SqliteDatabase& database = history_.Database();
    const std::string aggregate = measure.aggregate;
    const std::string source =
        measure.duration
            ? std::string(" from ti_temp")
            : " from traceinfo" +
                  ScanFilter(database, RowFilter(measure.firstSamplesOnly), start, end);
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
    SqliteStatement query(history_.Database(), "select f0, f1, f2 from reporting order by rowid");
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
