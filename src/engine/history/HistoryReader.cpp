/*
 * Reads the monitorinfo, traceinfo and alertinfo tables for the history, alerts and report pages,
 * and each public call holds the storage lock for its whole run. SnapshotAt chains three private
 * lookups. First it finds the begin of the interval that covers the moment, then the latest poll
 * time between that begin and the moment, then every row written at that poll. Each row is decoded
 * column by column into a TProcessItem. The private helpers take no lock of their own, so they
 * rely on the caller's.
 */
#include "engine/history/HistoryReader.h"

#include <cmath>

#include "engine/history/DataStorage.h"
#include "engine/history/SqliteDatabase.h"
#include "engine/history/SqliteStatement.h"
#include "engine/process/ProcessColumns.h"

namespace quenvar {

namespace {

// Intervals of one writer never overlap; those of the few registrations that share one file
// may. The newest few begun before a moment hold the one that covers it.
constexpr int kCoveringCandidates = 8;

// A null becomes an empty optional, so an interval with no endtime stays distinct from one ending
// at day number 0.
std::optional<TDateTime> OptionalTime(const SqliteStatement& statement, int column) {
    if (statement.IsNull(column))
        return std::nullopt;
    return statement.ColumnDouble(column);
}

// Stores result column index of row into the member of item that column names. The visitor picks
// the reader from the member pointer's type.
void ReadColumn(const SqliteStatement& row, int index, const TProcessColumn& column,
                TProcessItem& item) {
    using I = TProcessItem;
    std::visit(FieldVisitor{
                   [&](int32_t I::*field) { item.*field = row.ColumnInt(index); },
                   [&](int64_t I::*field) { item.*field = row.ColumnInt64(index); },
                   [&](TDateTime I::*field) {
                       double value = row.ColumnDouble(index);
                       // Only columns marked WholeSeconds lose their milliseconds; other
                       // date-times keep the stored fraction.
                       item.*field = column.read == TColumnRead::WholeSeconds
                                         ? StripMilliseconds(value)
                                         : value;
                   },
                   [&](std::string I::*field) { item.*field = row.ColumnText(index); },
                   [&](bool I::*field) { item.*field = row.ColumnInt(index) != 0; },
               },
               column.field);
}

}  // namespace

// Both ends are included, and "desc limit 1" yields only the latest matching poll time.
const char* const THistoryReader::kLatestPollSql =
    "select ct from traceinfo where ct >= ? and ct <= ? order by ct desc limit 1";
// Ordering by id returns the rows of one poll in the order they were written.
const char* const THistoryReader::kPollRowsSqlTail = " where ct = ? order by id";

THistoryReader::THistoryReader(TDataStorage& history) : history_(history) {}

std::vector<THistoryInterval> THistoryReader::IntervalsOverlapping(TDateTime day) {
    // TDateTime counts days with the time as a fraction, so floor gives the day's midnight. For
    // example, 45000.75 gives 45000, which binds 45001 and 45000.
    const TDateTime dayStart = std::floor(day);
    auto lock = history_.Lock();
    SqliteStatement query(history_.Database(),
                          "select begintime, endtime, processnum from monitorinfo "
                          "where begintime < ? and coalesce(endtime, begintime) >= ? "
                          "order by begintime");
    // An interval begun before the next midnight that ends at or after this midnight qualifies.
    query.Bind(1, dayStart + 1);
    query.Bind(2, dayStart);
    std::vector<THistoryInterval> intervals;
    while (query.Step())
        intervals.push_back({query.ColumnDouble(0), OptionalTime(query, 1), query.ColumnInt(2)});
    return intervals;
}

TProcessList THistoryReader::SnapshotAt(TDateTime moment) {
    auto lock = history_.Lock();
    // Each step yields nothing on a miss: either no interval covers the moment, or no poll in it
    // reaches the moment.
    std::optional<TDateTime> begin = CoveringIntervalBegin(moment);
    if (!begin)
        return {};
    std::optional<TDateTime> poll = LatestPollBetween(*begin, moment);
    if (!poll)
        return {};
    return RowsOfPoll(*poll);
}

std::vector<THistoryAlert> THistoryReader::Alerts() {
    auto lock = history_.Lock();
    SqliteStatement query(history_.Database(),
                          "select id, ct, message, status, result from alertinfo order by id");
    std::vector<THistoryAlert> alerts;
    while (query.Step())
        alerts.push_back({query.ColumnInt64(0), query.ColumnDouble(1), query.ColumnText(2),
                          query.ColumnInt(3), query.ColumnText(4)});
    return alerts;
}

void THistoryReader::DeleteAlert(int64_t id) {
    auto lock = history_.Lock();
    SqliteStatement remove(history_.Database(), "delete from alertinfo where id = ?");
    remove.Bind(1, id);
    remove.Execute();
}

void THistoryReader::DeleteAllAlerts() {
    auto lock = history_.Lock();
    history_.Database().Execute("delete from alertinfo");
}

// Candidates are checked newest first, and the first whose end (its begin when it has none) is at
// or after moment wins. For moment 10.5, an interval [10.4, 10.45] fails, and an earlier [10.1,
// 10.6] returns 10.1.
std::optional<TDateTime> THistoryReader::CoveringIntervalBegin(TDateTime moment) {
    SqliteStatement query(history_.Database(),
                          "select begintime, coalesce(endtime, begintime) from monitorinfo "
                          "where begintime <= ? order by begintime desc limit ?");
    query.Bind(1, moment);
    query.Bind(2, kCoveringCandidates);
    while (query.Step())
        if (query.ColumnDouble(1) >= moment)
            return query.ColumnDouble(0);
    return std::nullopt;
}

std::optional<TDateTime> THistoryReader::LatestPollBetween(TDateTime first, TDateTime last) {
    SqliteStatement query(history_.Database(), kLatestPollSql);
    query.Bind(1, first);
    query.Bind(2, last);
    if (!query.Step())
        return std::nullopt;
    return query.ColumnDouble(0);
}

TProcessList THistoryReader::RowsOfPoll(TDateTime pollTime) {
    // The select list and the read loop use the same vector, so result index i always matches
    // columns[i].
    const auto columns = ReadableProcessColumns();
    SqliteStatement query(history_.Database(), "select " + JoinColumnNames(columns) +
                                                   " from traceinfo" + kPollRowsSqlTail);
    query.Bind(1, pollTime);
    TProcessList snapshot;
    while (query.Step()) {
        // Each result row gets a fresh item, which the column loop fills in place.
        TProcessItem& item = snapshot.Add();
        for (size_t i = 0; i < columns.size(); ++i)
            ReadColumn(query, static_cast<int>(i), *columns[i], item);
    }
    return snapshot;
}

}  // namespace quenvar
