/*
 * Keeps one server's history in SQLite. Each WriteSnapshot stores one traceinfo row per process
 * and maintains the monitorinfo intervals; alerts, purging, export, import and clearing work on
 * the same file. Most operations take Lock first, but CopyTo reads through a read-only connection
 * of its own. ownInterval_ holds the rowid of the interval this object extends, and it is reset
 * whenever the file's rows stop being this object's. The file checks prepare a select of every
 * expected column and run quick_check, turning SQLite's errors into NotHistory or Damaged.
 */
#include "engine/history/TraceInfo.h"

#include <sqlite3.h>

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/history/HistoryError.h"
#include "engine/history/HistoryFiles.h"
#include "engine/history/SqliteDatabase.h"
#include "engine/history/SqliteStatement.h"
#include "engine/history/SqliteTransaction.h"
#include "engine/process/FieldText.h"
#include "engine/process/ProcessColumns.h"
#include "engine/sqlserver/SqlTemplateStore.h"
#include "platform/FileUtil.h"

namespace quenvar {

namespace {

// CreateSchema runs these in this order. A name GetTemplate cannot find aborts the whole schema
// transaction.
constexpr std::array<const char*, 6> kSchemaTemplates = {
    "CreateTraceInfo",        "CreateTraceInfoIndex", "CreateMonitorInfo",
    "CreateMonitorInfoIndex", "CreateReporting",      "CreateAlertInfo"};

std::string TraceInfoColumns() {
    return "id, " + JoinColumnNames(ProcessColumns());
}

std::string InsertTraceSql() {
    std::string placeholders;
    // This makes one placeholder per process column, so parameter i+1 lines up with column i
    // exactly as BindTraceRow counts. Three columns give "?, ?, ?".
    for (size_t i = 0; i < ProcessColumns().size(); ++i)
        placeholders += i ? ", ?" : "?";
    return "insert into traceinfo (" + JoinColumnNames(ProcessColumns()) + ") values (" +
           placeholders + ")";
}

// The tables of a history database with every column this program reads or writes.
const std::array<std::pair<std::string, std::string>, 4>& HistoryTables() {
    static const std::array<std::pair<std::string, std::string>, 4> tables = {{
        {"traceinfo", TraceInfoColumns()},
        {"monitorinfo", "begintime, endtime, processnum"},
        {"reporting", "f0, f1, f2, f3, f4, f5, f6"},
        {"alertinfo", "id, ct, message, status, result"},
    }};
    return tables;
}

// Binds each column of the record, short texts cut and trimmed on the way in; the record itself
// is not touched.
void BindTraceRow(SqliteStatement& insert, const TProcessItem& item) {
    using I = TProcessItem;
    // The index starts at 0 and is incremented before each bind. This gives SQLite's 1-based
    // parameter index in ProcessColumns order, the order InsertTraceSql lists.
    int index = 0;
    for (const TProcessColumn& column : ProcessColumns()) {
        ++index;
        std::visit(FieldVisitor{
                       [&](int32_t I::*field) { insert.Bind(index, item.*field); },
                       [&](int64_t I::*field) { insert.Bind(index, item.*field); },
                       [&](TDateTime I::*field) { insert.Bind(index, item.*field); },
                       [&](std::string I::*field) {
                           // A cutLength of 0 binds the field in full. Any other value binds the
                           // view CutAndTrimView returns, which Bind copies before returning.
                           insert.Bind(index, column.cutLength
                                                  ? CutAndTrimView(item.*field, column.cutLength)
                                                  : std::string_view(item.*field));
                       },
                       [&](bool I::*field) { insert.Bind(index, item.*field ? 1 : 0); },
                   },
                   column.field);
    }
}

[[noreturn]] void NotHistory(const SqliteDatabase& database) {
    // sqlite3_errmsg reads the connection's latest error, so this must run right after the failed
    // call.
    throw HistoryError("The file \"" + database.FileName() + "\" is not a history database (" +
                           sqlite3_errmsg(database.Handle()) + ")",
                       THistoryFailure::NotHistory);
}

// A statement over the history tables that cannot even be prepared: a missing table or column
// means another kind of file; a lock, a permission or the disk keep their own words.
[[noreturn]] void SchemaFailure(const SqliteDatabase& database, const HistoryError& failure) {
    if (failure.Reason() == THistoryFailure::Other)
        NotHistory(database);
    throw failure;
}

// Preparing a select of every column fails on a file that is not SQLite, on a missing table and
// on a missing column, without reading or writing any row.
void RequireHistoryTables(SqliteDatabase& database) {
    for (const auto& [table, columns] : HistoryTables()) {
        try {
            SqliteStatement probe(database, "select " + columns + " from " + table + " limit 0");
        } catch (const HistoryError& failure) {
            SchemaFailure(database, failure);
        }
    }
}

void RequireIntactFile(SqliteDatabase& database) {
    SqliteStatement check(database, "pragma quick_check");
    // quick_check returns the single row "ok" when it finds nothing. Otherwise the first row's
    // text becomes the message, and no row at all gives an empty verdict, which fails as well.
    std::string verdict = check.Step() ? check.ColumnText(0) : std::string();
    if (verdict != "ok")
        throw HistoryError("The history database \"" + database.FileName() +
                               "\" is damaged: " + verdict,
                           THistoryFailure::Damaged);
}

}  // namespace

TTraceInfo::TTraceInfo() = default;

TTraceInfo::~TTraceInfo() {
    Close();
}

void TTraceInfo::CreateSchema() {
    auto lock = Lock();
    SqliteDatabase& database = Database();
    // The transaction is declared after the lock, so an uncommitted transaction rolls back before
    // the lock is released.
    SqliteTransaction transaction(database);
    std::vector<std::string> lines;
    for (const char* name : kSchemaTemplates) {
        if (!GetTemplate(name, lines))
            throw HistoryError(std::string("No SQL template ") + name);
        std::string statement;
        for (const std::string& line : lines)
            statement += line + "\n";
        database.Execute(statement);
    }
    transaction.Commit();
}

void TTraceInfo::Open(const std::string& fileName) {
    auto lock = Lock();
    // A different file drops ownInterval_, because that rowid names a row of the old file.
    // Reopening the same file keeps extending the same interval.
    if (fileName != FileName())
        ownInterval_.reset();
    TDataStorage::Open(fileName);
}

void TTraceInfo::CloseOpenInterval() {
    auto lock = Lock();
    // ownInterval_ is taken and cleared first. The next snapshot with processes then appends a
    // fresh interval instead of extending the closed one.
    std::optional<int64_t> rowid = std::exchange(ownInterval_, std::nullopt);
    if (!rowid) {
        std::optional<Interval> newest = NewestInterval();
        if (!newest)
            return;
        rowid = newest->rowid;
    }
    // An endtime of 0 is read as empty too.
    SqliteStatement close(Database(),
                          "update monitorinfo set endtime = begintime "
                          "where rowid = ? and (endtime is null or endtime = 0)");
    close.Bind(1, *rowid);
    close.Execute();
}

void TTraceInfo::WriteSnapshot(const TProcessList& previous, const TProcessList& current,
                               TDateTime pollTime) {
    auto lock = Lock();
    // This value is saved so a failure can restore it, because UpdateIntervals may set or clear
    // ownInterval_ inside the transaction that the exception rolls back.
    const std::optional<int64_t> ownIntervalBefore = ownInterval_;
    try {
        SqliteTransaction transaction(Database());
        UpdateIntervals(previous, current, pollTime);
        // The cached insert is reused across snapshots. Execute resets it and every column is
        // rebound per item, so nothing carries over from the previous row.
        SqliteStatement& insert = InsertTraceStatement();
        for (const TProcessItem& item : current) {
            BindTraceRow(insert, item);
            insert.Execute();
        }
        transaction.Commit();
    } catch (...) {
        ownInterval_ = ownIntervalBefore;  // the interval rows were rolled back as well
        throw;
    }
}

void TTraceInfo::WriteAlert(const std::string& message, int status, const std::string& result,
                            TDateTime pollTime) {
    auto lock = Lock();
    SqliteStatement insert(
        Database(), "insert into alertinfo (ct, message, status, result) values (?, ?, ?, ?)");
    insert.Bind(1, pollTime);
    insert.Bind(2, message);
    insert.Bind(3, status);
    insert.Bind(4, CutAndTrim(result));
    insert.Execute();
}

void TTraceInfo::Purge(TDateTime limit) {
    auto lock = Lock();
    SqliteDatabase& database = Database();
    SqliteTransaction transaction(database);
    // An interval still open has a NULL endtime, which no comparison matches.
    for (const char* sql :
         {"delete from traceinfo where ct < ?", "delete from monitorinfo where endtime < ?",
          "delete from alertinfo where ct < ?"}) {
        SqliteStatement purge(database, sql);
        purge.Bind(1, limit);
        purge.Execute();
    }
    transaction.Commit();
}

void TTraceInfo::OpenIntervals() {
    auto lock = Lock();
    SqliteDatabase& database = Database();
    try {
        SqliteStatement intervals(database, "select begintime, endtime from monitorinfo");
        // Stepping makes SQLite read the table as well as prepare the statement. A failure at
        // either point is classified by SchemaFailure.
        intervals.Step();
    } catch (const HistoryError& failure) {
        SchemaFailure(database, failure);
    }
}

void TTraceInfo::CopyTo(const std::string& path) {
    // A connection of its own: the copy reads one committed state while the monitor keeps
    // writing through this object's connection.
    SqliteDatabase source(FileName(), SQLITE_OPEN_READONLY);
    // The busy time-out lets the read-only connection wait for the writer's lock instead of
    // failing at once.
    source.SetBusyTimeout(BusyTimeout());
    // The copy goes to a temporary file beside path and only then replaces it, so path never holds
    // a half-written copy. Any failure removes the temporary.
    std::string temporary = CreateTemporarySibling(path);
    try {
        CopyDatabaseInto(source, temporary);
        ReplaceFile(temporary, path);
    } catch (...) {
        RemoveDatabaseFiles(temporary);
        throw;
    }
}

void TTraceInfo::ReplaceFrom(const std::string& path) {
    // This check runs before Lock and uses its own read-only connection, so checking the source
    // holds no lock of this object.
    CheckHistoryFile(path, BusyTimeout());
    auto lock = Lock();
    std::string target = FileName();
    std::string temporary = CreateTemporarySibling(target);
    try {
        SqliteDatabase source(path, SQLITE_OPEN_READONLY);
        source.SetBusyTimeout(BusyTimeout());
        CopyDatabaseInto(source, temporary);
    } catch (...) {
        RemoveDatabaseFiles(temporary);
        throw;
    }
    // Closing waits until the copy exists, so a failure up to this point leaves the current
    // history open and untouched.
    Close();
    try {
        // A -wal left beside the old file would be replayed into the new one.
        for (const char* suffix : {"-wal", "-shm"})
            ::unlink((target + suffix).c_str());
        ReplaceFile(temporary, target);
    } catch (...) {
        ::unlink(temporary.c_str());
        Open(target);
        throw;
    }
    ownInterval_.reset();  // the rows are another file's now
    Open(target);
}

void TTraceInfo::ClearHistory() {
    auto lock = Lock();
    std::string target = FileName();
    Close();
    try {
        RemoveDatabaseFiles(target);
    } catch (...) {
        // If removal fails, the same file is reopened so the object stays usable.
        Open(target);
        throw;
    }
    ownInterval_.reset();
    Open(target);
}

void TTraceInfo::CheckHistoryFile(const std::string& path, int busyTimeoutMs) {
    if (!FileExists(path))
        throw HistoryError("The history database \"" + path + "\" does not exist");
    SqliteDatabase database(path, SQLITE_OPEN_READONLY);
    database.SetBusyTimeout(busyTimeoutMs);
    RequireHistoryTables(database);
    RequireIntactFile(database);
}

void TTraceInfo::CheckSchema() {
    RequireHistoryTables(Database());
}

void TTraceInfo::BeforeClose() {
    // This finalizes the cached insert while its connection still exists; InsertTraceStatement
    // prepares a new one on next use.
    insertTrace_.reset();
}

std::optional<TTraceInfo::Interval> TTraceInfo::NewestInterval() {
    SqliteStatement newest(Database(),
                           "select rowid, begintime, endtime, processnum from monitorinfo "
                           "order by rowid desc limit 1");
    if (!newest.Step())
        return std::nullopt;
    Interval interval;
    interval.rowid = newest.ColumnInt64(0);
    interval.begintime = newest.ColumnDouble(1);
    // A NULL endtime leaves the optional empty, marking the interval as still open.
    if (!newest.IsNull(2))
        interval.endtime = newest.ColumnDouble(2);
    interval.processnum = newest.ColumnInt(3);
    return interval;
}

void TTraceInfo::UpdateIntervals(const TProcessList& previous, const TProcessList& current,
                                 TDateTime pollTime) {
    if (previous.Empty() && current.Empty())
        return;
    // Example with previous 3 and current 5 at time T. The own interval ends at T minus one
    // second, and a new interval with processnum 5 begins at T. With 3 and 3 the interval is
    // extended to T, and one is appended only if none could be extended. With 3 and 0 the interval
    // ends at T and ownInterval_ is cleared.
    const bool sameCount = previous.Count() == current.Count();
    bool extended = false;
    if (!previous.Empty())
        extended = EndOwnInterval(sameCount || current.Empty() ? pollTime
                                                               : IncSeconds(pollTime, -1));
    if (current.Empty())
        ownInterval_.reset();
    else if (!sameCount || !extended)
        AppendInterval(pollTime, current.Count());
}

// False when this object has no interval row to extend (none opened, or purged meanwhile).
bool TTraceInfo::EndOwnInterval(TDateTime endtime) {
    if (!ownInterval_)
        return false;
    SqliteStatement end(Database(), "update monitorinfo set endtime = ? where rowid = ?");
    end.Bind(1, endtime);
    end.Bind(2, *ownInterval_);
    end.Execute();
    // A count of 0 means no row has that rowid any more, so the caller appends a new interval.
    return Database().Changes() > 0;
}

void TTraceInfo::AppendInterval(TDateTime begintime, int processnum) {
    SqliteStatement append(
        Database(), "insert into monitorinfo (begintime, endtime, processnum) values (?, null, ?)");
    append.Bind(1, begintime);
    append.Bind(2, processnum);
    append.Execute();
    // Read right after the insert, on the same connection and under Lock, so it names the row just
    // appended.
    ownInterval_ = Database().LastInsertRowid();
}

SqliteStatement& TTraceInfo::InsertTraceStatement() {
    if (!insertTrace_)
        insertTrace_ = std::make_unique<SqliteStatement>(Database(), InsertTraceSql());
    return *insertTrace_;
}

}  // namespace quenvar
