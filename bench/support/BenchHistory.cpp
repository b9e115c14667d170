/*
 * Helpers for history-writing benchmarks: a sample blocked row, the literal SQL insert built from
 * such a row, a writer opened on a file whose schema TTraceInfo creates, and the folder to write
 * in. LiteralTraceInsert walks ProcessColumns in order, and the column list comes from
 * JoinColumnNames over the same list, so values and names line up.
 */
#include "support/BenchHistory.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/history/TraceInfo.h"
#include "engine/process/ProcessColumns.h"
#include "platform/DotFormat.h"

namespace quenvar::bench {

namespace {

// Each single quote is doubled, so O'Brien-pc becomes 'O''Brien-pc'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

TProcessItem SampleBlockedRow(int spid, TDateTime pollTime, TDateTime lastBatch) {
    TProcessItem item;
    item.ct = pollTime;
    item.dbname = "sales";
    item.blockname = "app01 (" + std::to_string(spid - 1) + ")";
    item.spid = spid;
    item.kpid = 4000 + spid;
    item.blocked = spid - 1;
    item.cpu = 1500;
    item.physical_io = 32000;
    item.memusage = 12;
    item.login_time = lastBatch - 0.1;
    item.last_batch = lastBatch;
    item.status = "suspended";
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

std::string LiteralTraceInsert(const TProcessItem& r) {
    using I = TProcessItem;
    std::string values;
    for (const TProcessColumn& column : ProcessColumns()) {
        values += values.empty() ? "" : ", ";
        values += std::visit(FieldVisitor{
                                 [&](int32_t I::*field) { return std::to_string(r.*field); },
                                 [&](int64_t I::*field) { return std::to_string(r.*field); },
                                 [&](TDateTime I::*field) { return DotFormat(r.*field); },
                                 [&](std::string I::*field) { return Quoted(r.*field); },
                                 [&](bool I::*field) { return std::string(r.*field ? "1" : "0"); },
                             },
                             column.field);
    }
    return "insert into traceinfo (" + JoinColumnNames(ProcessColumns()) + ") values (" + values +
           ")";
}

std::unique_ptr<SqliteDatabase> OpenLiteralWriter(const std::string& path,
                                                  const std::string& pragmas) {
    {
        // Scoped so that the creator closes the file before the writer opens it.
        TTraceInfo creator;  // the schema, as the program makes it
        creator.Open(path);
    }
    // Opened without SQLITE_OPEN_CREATE, so the file must already exist from the creator above.
    auto database = std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READWRITE);
    database->SetBusyTimeout(10000);
    database->Execute("pragma journal_mode = wal; pragma synchronous = normal;" + pragmas);
    return database;
}

BenchFolder MakeBenchFolder(int argc, char** argv) {
    if (argc > 1) {
        std::filesystem::create_directories(argv[1]);
        return {argv[1], false};
    }
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quenvar-bench-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, and that name becomes the folder the caller must
    // remove.
    return {std::string(::mkdtemp(pattern.data())), true};
}

}  // namespace quenvar::bench
