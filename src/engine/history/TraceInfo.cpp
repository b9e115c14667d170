#include "engine/history/TraceInfo.h"

#include <sqlite3.h>

#include <array>
#include <utility>
#include <vector>

#include "engine/history/FieldText.h"
#include "engine/history/HistoryError.h"
#include "engine/history/HistoryFiles.h"
#include "engine/history/SqliteDatabase.h"
#include "engine/history/SqliteStatement.h"
#include "engine/history/SqliteTransaction.h"
#include "engine/sqlserver/SqlTemplateStore.h"
#include "platform/FileUtil.h"

namespace quenvar {

namespace {

constexpr std::array<const char*, 6> kSchemaTemplates = {
    "CreateTraceInfo",        "CreateTraceInfoIndex", "CreateMonitorInfo",
    "CreateMonitorInfoIndex", "CreateReporting",      "CreateAlertInfo"};

// The tables of a history database with every column this program reads or writes.
constexpr std::array<std::pair<const char*, const char*>, 4> kHistoryTables = {{
    {"traceinfo",
     "id, dt, ct, dbname, blockname, spid, kpid, blocked, cpu, physical_io, memusage, login_time, "
     "last_batch, status, hostname, cmd, nt_domain, nt_username, loginame, program_name, "
     "sqlcommand, newevent, newblocking"},
    {"monitorinfo", "begintime, endtime, processnum"},
    {"reporting", "f0, f1, f2, f3, f4, f5, f6"},
    {"alertinfo", "id, ct, message, status, result"},
}};

constexpr const char* kInsertTrace =
    "insert into traceinfo (dt, ct, dbname, blockname, spid, kpid, blocked, cpu, physical_io, "
    "memusage, login_time, last_batch, status, hostname, cmd, nt_domain, nt_username, loginame, "
    "program_name, sqlcommand, newevent, newblocking) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

[[noreturn]] void NotHistory(const SqliteDatabase& database) {
    throw HistoryError("The file \"" + database.FileName() + "\" is not a history database (" +
                       sqlite3_errmsg(database.Handle()) + ")");
}

// Preparing a select of every column fails on a file that is not SQLite, on a missing table and
// on a missing column, without reading or writing any row.
void RequireHistoryTables(SqliteDatabase& database) {
    for (const auto& [table, columns] : kHistoryTables) {
        try {
            SqliteStatement probe(database,
                                  std::string("select ") + columns + " from " + table + " limit 0");
        } catch (const HistoryError&) {
            NotHistory(database);
        }
    }
}

void RequireIntactFile(SqliteDatabase& database) {
    SqliteStatement check(database, "pragma quick_check");
    std::string verdict = check.Step() ? check.ColumnText(0) : std::string();
    if (verdict != "ok")
        throw HistoryError("The history database \"" + database.FileName() +
                           "\" is damaged: " + verdict);
}

void CutAndTrimInPlace(std::string& text) {
    text = CutAndTrim(text);
}

}  // namespace

TTraceInfo::TTraceInfo() = default;

TTraceInfo::~TTraceInfo() {
    Close();
}

void TTraceInfo::CreateSchema() {
    auto lock = Lock();
    SqliteDatabase& database = Database();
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
    TDataStorage::Open(fileName);
}

void TTraceInfo::CloseOpenInterval() {
    auto lock = Lock();
    std::optional<Interval> newest = NewestInterval();
    if (!newest || (newest->endtime && *newest->endtime != 0))
        return;
    SqliteStatement close(Database(), "update monitorinfo set endtime = begintime where rowid = ?");
    close.Bind(1, newest->rowid);
    close.Execute();
}

void TTraceInfo::WriteSnapshot(const TProcessList& previous, TProcessList& current,
                               TDateTime pollTime) {
    auto lock = Lock();
    SqliteTransaction transaction(Database());
    UpdateIntervals(previous, current, pollTime);
    for (TProcessItem& item : current)
        InsertTraceRow(item);
    transaction.Commit();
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
        intervals.Step();
    } catch (const HistoryError&) {
        NotHistory(database);
    }
}

void TTraceInfo::CopyTo(const std::string& path) {
    // A connection of its own: the copy reads one committed state while the monitor keeps
    // writing through this object's connection.
    SqliteDatabase source(FileName(), SQLITE_OPEN_READONLY);
    source.SetBusyTimeout(kBusyTimeoutMs);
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
    CheckHistoryFile(path);
    auto lock = Lock();
    std::string target = FileName();
    std::string temporary = CreateTemporarySibling(target);
    try {
        SqliteDatabase source(path, SQLITE_OPEN_READONLY);
        source.SetBusyTimeout(kBusyTimeoutMs);
        CopyDatabaseInto(source, temporary);
    } catch (...) {
        RemoveDatabaseFiles(temporary);
        throw;
    }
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
    Open(target);
}

void TTraceInfo::ClearHistory() {
    auto lock = Lock();
    std::string target = FileName();
    Close();
    try {
        RemoveDatabaseFiles(target);
    } catch (...) {
        Open(target);
        throw;
    }
    Open(target);
}

void TTraceInfo::CheckHistoryFile(const std::string& path) {
    if (!FileExists(path))
        throw HistoryError("The history database \"" + path + "\" does not exist");
    SqliteDatabase database(path, SQLITE_OPEN_READONLY);
    database.SetBusyTimeout(kBusyTimeoutMs);
    RequireHistoryTables(database);
    RequireIntactFile(database);
}

void TTraceInfo::CheckSchema() {
    RequireHistoryTables(Database());
}

void TTraceInfo::BeforeClose() {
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
    if (!newest.IsNull(2))
        interval.endtime = newest.ColumnDouble(2);
    interval.processnum = newest.ColumnInt(3);
    return interval;
}

void TTraceInfo::UpdateIntervals(const TProcessList& previous, const TProcessList& current,
                                 TDateTime pollTime) {
    if (previous.Empty() && current.Empty())
        return;
    bool countChanged =
        !previous.Empty() && !current.Empty() && previous.Count() != current.Count();
    if (!previous.Empty()) {
        if (std::optional<Interval> newest = NewestInterval()) {
            SqliteStatement end(Database(), "update monitorinfo set endtime = ? where rowid = ?");
            end.Bind(1, countChanged ? IncSeconds(pollTime, -1) : pollTime);
            end.Bind(2, newest->rowid);
            end.Execute();
        }
    }
    if (previous.Empty() || countChanged) {
        SqliteStatement append(
            Database(),
            "insert into monitorinfo (begintime, endtime, processnum) values (?, null, ?)");
        append.Bind(1, pollTime);
        append.Bind(2, current.Count());
        append.Execute();
    }
}

void TTraceInfo::InsertTraceRow(TProcessItem& item) {
    for (std::string* text :
         {&item.dbname, &item.blockname, &item.status, &item.hostname, &item.cmd, &item.nt_domain,
          &item.nt_username, &item.loginame, &item.program_name})
        CutAndTrimInPlace(*text);
    SqliteStatement& insert = InsertTraceStatement();
    int index = 0;
    insert.Bind(++index, item.dt);
    insert.Bind(++index, item.ct);
    insert.Bind(++index, item.dbname);
    insert.Bind(++index, item.blockname);
    insert.Bind(++index, item.spid);
    insert.Bind(++index, item.kpid);
    insert.Bind(++index, item.blocked);
    insert.Bind(++index, item.cpu);
    insert.Bind(++index, item.physical_io);
    insert.Bind(++index, item.memusage);
    insert.Bind(++index, item.login_time);
    insert.Bind(++index, item.last_batch);
    insert.Bind(++index, item.status);
    insert.Bind(++index, item.hostname);
    insert.Bind(++index, item.cmd);
    insert.Bind(++index, item.nt_domain);
    insert.Bind(++index, item.nt_username);
    insert.Bind(++index, item.loginame);
    insert.Bind(++index, item.program_name);
    insert.Bind(++index, item.sqlcommand);
    insert.Bind(++index, item.newevent ? 1 : 0);
    insert.Bind(++index, item.newblocking ? 1 : 0);
    insert.Execute();
}

SqliteStatement& TTraceInfo::InsertTraceStatement() {
    if (!insertTrace_)
        insertTrace_ = std::make_unique<SqliteStatement>(Database(), kInsertTrace);
    return *insertTrace_;
}

}  // namespace quenvar
