#pragma once

#include <memory>
#include <string>

#include "engine/history/SqliteDatabase.h"
#include "engine/process/ProcessList.h"

namespace quenvar::bench {

// A blocked process as a busy billing service would show it (a quote in the host name, a
// statement text), blocked by the spid before it.
TProcessItem SampleBlockedRow(int spid, TDateTime pollTime, TDateTime lastBatch);

// The statement a per-row writer builds: every value formatted into the SQL text, strings
// between quotes with quotes doubled.
std::string LiteralTraceInsert(const TProcessItem& row);

// A history file with the program's schema, opened for per-row literal inserts. pragmas are run
// after the program's own WAL + synchronous NORMAL ("" keeps those).
std::unique_ptr<SqliteDatabase> OpenLiteralWriter(const std::string& path,
                                                  const std::string& pragmas);

// The folder a benchmark writes in: argv[1] when given, otherwise a new temporary folder that
// the caller removes (owned is then true).
struct BenchFolder {
    std::string path;
    bool owned = false;
};
BenchFolder MakeBenchFolder(int argc, char** argv);

}  // namespace quenvar::bench
