#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/process/ProcessList.h"
#include "platform/DateTime.h"

namespace quenvar {

class TDataStorage;

// A monitorinfo row: a stretch of polls that each found processnum processes in blocking.
struct THistoryInterval {
    TDateTime begintime = 0;
    std::optional<TDateTime> endtime;  // empty while the interval has had only one poll
    int processnum = 0;

    bool operator==(const THistoryInterval&) const = default;
};

// An alertinfo row.
struct THistoryAlert {
    int64_t id = 0;
    TDateTime ct = 0;  // poll time of the poll that raised the alert
    std::string message;
    int status = 0;  // 0 mail disabled, 1 sent, 2 sending failed
    std::string result;

    bool operator==(const THistoryAlert&) const = default;
};

// The read operations of the history, alerts and report pages, run on the connection of the
// view's own history object (a TTraceInfo opened on the server's file) while the monitor writes
// through its own. Every statement binds its values; reads take no write lock and keep no
// transaction open, so the writer and its checkpoints go on. Failures raise HistoryError.
class THistoryReader {
public:
    explicit THistoryReader(TDataStorage& history);

    // The intervals that overlap the day of day (its date; the time is ignored): begun before
    // its end and ended on it or later, so an interval running across the whole day is among
    // them. An interval without endtime counts as ending at its begintime. Ordered by begintime.
    std::vector<THistoryInterval> IntervalsOverlapping(TDateTime day);

    // The snapshot recorded at moment: the rows of the latest poll at or before moment within the
    // interval that covers moment (date-times compared whole, so an interval across midnight
    // works). Empty when no interval covers moment. Rows come in the order they were written;
    // dt is the stored duration, sqlcommand the stored text, newevent and newblocking false.
    TProcessList SnapshotAt(TDateTime moment);

    // Every alert, in id order (oldest first).
    std::vector<THistoryAlert> Alerts();
    void DeleteAlert(int64_t id);
    void DeleteAllAlerts();

    // The reports' ranking into the reporting table is TReportRanking's (ReportRanking.h).

    // The statements of the moment lookup, public so that their query plans can be checked.
    static const char* const kLatestPollSql;  // ?1 interval begin, ?2 moment
    static const char* const kPollRowsSqlTail;  // after "select <columns> from traceinfo"

private:
    std::optional<TDateTime> CoveringIntervalBegin(TDateTime moment);
    std::optional<TDateTime> LatestPollBetween(TDateTime first, TDateTime last);
    TProcessList RowsOfPoll(TDateTime pollTime);

    TDataStorage& history_;
};

}  // namespace quenvar
