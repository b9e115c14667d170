#include "engine/history/ReportRanking.h"

#include "engine/history/DataStorage.h"
#include "engine/history/ReportDefinitions.h"
#include "engine/history/SqliteDatabase.h"
#include "engine/history/SqliteStatement.h"
#include "engine/history/SqliteTransaction.h"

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

// The same values in a few passes instead of one scan of traceinfo per selected row:
//  1. the selected rows go into ti_temp with an empty ndt;
//  2. their (spid, poll second) pairs are the probes;
//  3. one scan of traceinfo keeps the rows whose first-seen second lies within one second of a
//     probe of their spid, grouped into events (dbname, spid, sqlcommand, first-seen second)
//     with their largest dt;
//  4. each selected row takes the largest dt of the events of its dbname, spid and statement
//     first seen within one second of its poll time, found through an index.
// dt is never negative (the poll stores an absolute value), so a row first seen near the period
// was polled no earlier than one second before its start: the scan begins there.
void TReportRanking::SelectDurationRowsIndexed(const std::string& rowFilter, TDateTime start,
                                               TDateTime end) {
    SqliteDatabase& database = history_.Database();
    RunBound(database,
             "create temp table ti_temp as select *, cast(null as integer) as ndt from traceinfo" +
                 rowFilter,
             start, end);
    database.Execute(
        "create temp table report_probe (spid integer, second integer, "
        "primary key (spid, second)) without rowid");
    database.Execute("insert or ignore into report_probe select spid, " + WholeSeconds("ct") +
                     " from ti_temp where spid is not null");

    const TDateTime scanFrom = start - 2 / kSecondsPerDay;
    // The ct index pays only when it skips history before the period; otherwise a plain scan
    // reads the table in order.
    bool skipsHistory = false;
    {
        SqliteStatement oldest(database, "select min(ct) from traceinfo");
        skipsHistory = oldest.Step() && !oldest.IsNull(0) && oldest.ColumnDouble(0) < scanFrom;
    }
    const std::string firstSeen = WholeSeconds("b.ct") + " - b.dt";
    {
        SqliteStatement events(
            database,
            "create temp table report_event as select b.dbname, b.spid, b.sqlcommand, " +
                firstSeen + " as firstseen, max(b.dt) as longest from traceinfo b where " +
                (skipsHistory ? "b.ct" : "+b.ct") +
                " >= ?1 and exists (select 1 from report_probe p where p.spid = b.spid and "
                "p.second between " + firstSeen + " - 1 and " + firstSeen +
                " + 1) group by b.spid, firstseen, b.dbname, b.sqlcommand");
        events.Bind(1, scanFrom);
        events.Execute();
    }
    database.Execute("create index temp.report_event_key on report_event (spid, firstseen)");
    const std::string pollSecond = WholeSeconds("ti_temp.ct");
    database.Execute(
        "update ti_temp set ndt = (select max(e.longest) from report_event e where "
        "e.spid = ti_temp.spid and e.firstseen between " + pollSecond + " - 1 and " +
        pollSecond +
        " + 1 and e.dbname = ti_temp.dbname and e.sqlcommand = ti_temp.sqlcommand)");
    database.Execute("drop table temp.report_event");
    database.Execute("drop table temp.report_probe");
}

void TReportRanking::DropDurationRows() {
    SqliteDatabase& database = history_.Database();
    database.Execute("drop table if exists temp.report_event");
    database.Execute("drop table if exists temp.report_probe");
    database.Execute("drop table if exists temp.ti_temp");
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
