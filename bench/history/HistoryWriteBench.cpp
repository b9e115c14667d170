// Rows per second written to a history database: WriteSnapshot (one transaction and a prepared
// statement per 1000-row snapshot) against one literal autocommit INSERT per row.
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/history/SqliteDatabase.h"
#include "engine/history/TraceInfo.h"
#include "platform/DateTime.h"
#include "platform/DotFormat.h"

using namespace quenvar;

namespace {

constexpr int kSnapshotRows = 1000;

TProcessItem Row(int spid, TDateTime pollTime) {
    TProcessItem item;
    item.dt = 12;
    item.ct = pollTime;
    item.dbname = "sales";
    item.blockname = "app01 (" + std::to_string(spid - 1) + ")";
    item.spid = spid;
    item.kpid = 4000 + spid;
    item.blocked = spid - 1;
    item.cpu = 1500;
    item.physical_io = 32000;
    item.memusage = 12;
    item.login_time = pollTime - 0.1;
    item.last_batch = pollTime - 0.001;
    item.status = "sleeping";
    item.hostname = "O'Brien-pc";
    item.cmd = "UPDATE";
    item.nt_domain = "CORP";
    item.nt_username = "svc_billing";
    item.loginame = "CORP\\svc_billing";
    item.program_name = "Billing Service";
    item.sqlcommand = "update accounts set balance = balance - @p1 where id = @p2";
    item.newblocking = true;
    return item;
}

TProcessList Snapshot(TDateTime pollTime) {
    TProcessList list;
    for (int i = 0; i < kSnapshotRows; ++i)
        list.Add() = Row(51 + i, pollTime);
    return list;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

// The statement text a per-row writer builds: values formatted into the SQL.
std::string LiteralInsert(const TProcessItem& r) {
    return "insert into traceinfo (dt, ct, dbname, blockname, spid, kpid, blocked, cpu, "
           "physical_io, memusage, login_time, last_batch, status, hostname, cmd, nt_domain, "
           "nt_username, loginame, program_name, sqlcommand, newevent, newblocking) values (" +
           std::to_string(r.dt) + ", " + DotFormat(r.ct) + ", " + Quoted(r.dbname) + ", " +
           Quoted(r.blockname) + ", " + std::to_string(r.spid) + ", " + std::to_string(r.kpid) +
           ", " + std::to_string(r.blocked) + ", " + std::to_string(r.cpu) + ", " +
           std::to_string(r.physical_io) + ", " + std::to_string(r.memusage) + ", " +
           DotFormat(r.login_time) + ", " + DotFormat(r.last_batch) + ", " + Quoted(r.status) +
           ", " + Quoted(r.hostname) + ", " + Quoted(r.cmd) + ", " + Quoted(r.nt_domain) + ", " +
           Quoted(r.nt_username) + ", " + Quoted(r.loginame) + ", " + Quoted(r.program_name) +
           ", " + Quoted(r.sqlcommand) + ", " + std::to_string(r.newevent ? 1 : 0) + ", " +
           std::to_string(r.newblocking ? 1 : 0) + ")";
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double SnapshotRowsPerSecond(const std::string& path, int snapshots) {
    TTraceInfo history;
    history.Open(path);
    TProcessList previous;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < snapshots; ++i) {
        TDateTime poll = EncodeDate(2024, 3, 1) + i / 86400.0;
        TProcessList current = Snapshot(poll);
        history.WriteSnapshot(previous, current, poll);
        previous = std::move(current);
    }
    return snapshots * kSnapshotRows / Seconds(start);
}

// pragmas: the connection settings of the run ("" keeps the program's WAL + NORMAL).
double LiteralRowsPerSecond(const std::string& path, int rows, const std::string& pragmas) {
    {
        TTraceInfo creator;  // the schema, as the program makes it
        creator.Open(path);
    }
    SqliteDatabase database(path, SQLITE_OPEN_READWRITE);
    database.SetBusyTimeout(10000);
    database.Execute("pragma journal_mode = wal; pragma synchronous = normal;" + pragmas);
    TDateTime poll = EncodeDate(2024, 3, 1);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i)
        database.Execute(LiteralInsert(Row(51 + i, poll)));
    return rows / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    // Optional argument: the folder to write in (default: a new one under $TMPDIR or /tmp).
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quenvar-bench-XXXXXX";
    std::string folder = argc > 1 ? argv[1] : std::string(::mkdtemp(pattern.data()));
    std::filesystem::create_directories(folder);

    const int snapshots = 20;
    const int walRows = 5000;
    const int fullSyncRows = 300;
    double batched = SnapshotRowsPerSecond(folder + "/snapshots.data", snapshots);
    double literalWal = LiteralRowsPerSecond(folder + "/literal-wal.data", walRows, "");
    double literalFull =
        LiteralRowsPerSecond(folder + "/literal-full.data", fullSyncRows,
                             "pragma journal_mode = delete; pragma synchronous = full;");

    std::printf("history writes in %s\n", folder.c_str());
    std::printf(
        "  WriteSnapshot, %d x %d rows, one transaction each, WAL + synchronous NORMAL: "
        "%10.0f rows/s\n",
        snapshots, kSnapshotRows, batched);
    std::printf(
        "  literal INSERT per row, autocommit, WAL + synchronous NORMAL (%5d rows): "
        "%10.0f rows/s  ratio %6.1f\n",
        walRows, literalWal, batched / literalWal);
    std::printf(
        "  literal INSERT per row, autocommit, rollback journal + FULL (%5d rows):  "
        "%10.0f rows/s  ratio %6.1f\n",
        fullSyncRows, literalFull, batched / literalFull);
    if (argc <= 1)
        std::filesystem::remove_all(folder);
    return 0;
}
