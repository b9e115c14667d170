#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/history/DataStorage.h"
#include "engine/process/ProcessList.h"
#include "platform/DateTime.h"

namespace quenvar {

class SqliteStatement;

// The history database of one monitored server: traceinfo (one row per process per poll),
// monitorinfo (blocking intervals), alertinfo (alerts) and the reports' scratch table reporting.
// Date-times are stored as day numbers (REAL); an interval's endtime is NULL while it is open.
//
// The monitor's object writes; a second object opened on the same file may read at the same
// time. Every operation raises HistoryError on failure.
class TTraceInfo : public TDataStorage {
public:
    TTraceInfo();
    ~TTraceInfo() override;

    // Runs the six DDL templates (traceinfo, its index, monitorinfo, its index, reporting,
    // alertinfo) in one transaction.
    void CreateSchema() override;

    // Opens (creating when missing) the history file. A file that is not a history database
    // (not SQLite, empty, or without the four tables) raises HistoryError and is left untouched.
    void Open(const std::string& fileName) override;

    // Closes an interval left without endtime (endtime := begintime): the one this object opened,
    // or, when it has none, the newest interval row of the file (left by an earlier run).
    void CloseOpenInterval();

    // In one transaction: the interval bookkeeping of monitorinfo for previous -> current, then
    // one traceinfo row per record of current. The short texts (ProcessColumns' cutLength) are
    // stored cut to 255 characters and trimmed; the snapshot given is not changed. A failure
    // leaves no part of the snapshot written.
    void WriteSnapshot(const TProcessList& previous, const TProcessList& current,
                       TDateTime pollTime);

    // One alertinfo row; status 0 mail disabled, 1 sent, 2 failed (result: the failure text,
    // cut to 255 characters and trimmed).
    void WriteAlert(const std::string& message, int status, const std::string& result,
                    TDateTime pollTime);

    // Deletes traceinfo and alertinfo rows with ct before limit and closed intervals that ended
    // before it. The open interval stays.
    void Purge(TDateTime limit);

    // Reads "select begintime, endtime from monitorinfo": raises HistoryError when the open file
    // is not a history database.
    void OpenIntervals();

    // A consistent copy of the committed history, written to a temporary file beside path and
    // renamed over it (export). Works while a writer is active.
    void CopyTo(const std::string& path);

    // Replaces the history with the database at path (import). The source is checked first
    // (CheckHistoryFile) and copied beside the current file, then renamed over it; when anything
    // fails the current history stays as it was and open.
    void ReplaceFrom(const std::string& path);

    // Deletes the file (and its -wal/-shm) and opens it anew with an empty schema.
    void ClearHistory();

    // Raises HistoryError unless path is a sound history database: opened read-only, it passes
    // SQLite's quick_check and has the four tables with their columns. Nothing is written.
    static void CheckHistoryFile(const std::string& path, int busyTimeoutMs = kBusyTimeoutMs);

protected:
    void CheckSchema() override;
    void BeforeClose() override;

private:
    struct Interval {
        int64_t rowid = 0;
        TDateTime begintime = 0;
        std::optional<TDateTime> endtime;
        int processnum = 0;
    };
    std::optional<Interval> NewestInterval();
    void UpdateIntervals(const TProcessList& previous, const TProcessList& current,
                         TDateTime pollTime);
    bool EndOwnInterval(TDateTime endtime);
    void AppendInterval(TDateTime begintime, int processnum);
    SqliteStatement& InsertTraceStatement();

    std::unique_ptr<SqliteStatement> insertTrace_;
    // The monitorinfo row this object opened and extends poll by poll. Another object writing
    // the same file (two registrations of one server name) keeps its own rows.
    std::optional<int64_t> ownInterval_;
};

}  // namespace quenvar
