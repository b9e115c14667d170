// Client CPU of one poll without its query: matching a 1000-row snapshot against the previous one
// and writing it into the history. The monitor indexes the previous snapshot by event and writes
// the snapshot in one transaction with a prepared statement; the literal way compares every pair
// of rows and runs one formatted INSERT per row, each its own transaction.
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/history/SqliteDatabase.h"
#include "engine/history/TraceInfo.h"
#include "engine/poll/EventIndex.h"
#include "platform/DateTime.h"
#include "support/BenchHistory.h"

using namespace quenvar;

namespace {

constexpr int kRows = 1000;
constexpr double kSecond = 1.0 / 86400.0;

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A poll's rows at pollTime: the same kRows blocked events every time, in a shuffled order.
TProcessList Snapshot(TDateTime pollTime, bool withStatements) {
    const TDateTime start = EncodeDate(2024, 3, 1);
    TProcessList list;
    for (int i = 0; i < kRows; ++i) {
        const int spid = 51 + (i * 7919) % kRows;
        TProcessItem& item = list.Add();
        item = bench::SampleBlockedRow(spid, pollTime, start - spid * 0.001);
        item.newblocking = false;
        if (withStatements)
            item.firstseen = start;
        else
            item.sqlcommand.clear();
    }
    return list;
}

void Match(const TProcessItem& seen, TProcessItem& row, TDateTime now) {
    row.newblocking = false;
    row.sqlcommand = seen.sqlcommand;
    row.firstseen = seen.firstseen;
    row.dt = static_cast<int32_t>(std::fabs(SecondsDiff(now, row.firstseen)));
}

void IndexedPoll(TTraceInfo& history, const TProcessList& previous, TProcessList& current,
                 TDateTime pollTime) {
    const TEventIndex events(previous);
    for (TProcessItem& row : current)
        if (const TProcessItem* seen = events.Find(row.spid, row.last_batch))
            Match(*seen, row, pollTime);
    history.WriteSnapshot(previous, current, pollTime);
}

void LiteralPoll(SqliteDatabase& database, const TProcessList& previous, TProcessList& current,
                 TDateTime pollTime) {
    for (TProcessItem& row : current)
        for (const TProcessItem& seen : previous)  // every pair, the last match wins
            if (seen.spid == row.spid && seen.last_batch == row.last_batch)
                Match(seen, row, pollTime);
    char update[128];
    std::snprintf(update, sizeof(update),
                  "update monitorinfo set endtime = %.10f where rowid = (select max(rowid) from "
                  "monitorinfo)",
                  pollTime);
    database.Execute(update);
    for (const TProcessItem& row : current)
        database.Execute(bench::LiteralTraceInsert(row));
}

struct Cost {
    double cpuMs;
    double wallMs;
};

template <class PollOnce>
Cost Measure(int polls, PollOnce pollOnce) {
    const TDateTime first = EncodeDate(2024, 3, 1) + 10.0 / 24;
    TProcessList previous = Snapshot(first, true);
    const double cpu = CpuSeconds();
    const double wall = WallSeconds();
    for (int i = 1; i <= polls; ++i) {
        const TDateTime pollTime = first + 2 * i * kSecond;
        TProcessList current = Snapshot(pollTime, false);
        pollOnce(previous, current, pollTime);
        previous = std::move(current);
    }
    return {(CpuSeconds() - cpu) * 1000.0 / polls, (WallSeconds() - wall) * 1000.0 / polls};
}

Cost Indexed(const std::string& path, int polls) {
    TTraceInfo history;
    history.Open(path);
    return Measure(polls, [&](const TProcessList& previous, TProcessList& current, TDateTime t) {
        IndexedPoll(history, previous, current, t);
    });
}

// pragmas: "" keeps the program's WAL + synchronous NORMAL.
Cost Literal(const std::string& path, int polls, const std::string& pragmas) {
    auto database = bench::OpenLiteralWriter(path, pragmas);
    return Measure(polls, [&](const TProcessList& previous, TProcessList& current, TDateTime t) {
        LiteralPoll(*database, previous, current, t);
    });
}

void Print(const char* name, const Cost& cost, const Cost& indexed) {
    std::printf("  %-62s CPU %8.2f ms  wall %8.2f ms  CPU ratio %6.1f\n", name, cost.cpuMs,
                cost.wallMs, cost.cpuMs / indexed.cpuMs);
}

}  // namespace

int main(int argc, char** argv) {
    // Optional argument: the folder to write in (default: a new one under $TMPDIR or /tmp).
    const bench::BenchFolder bench = bench::MakeBenchFolder(argc, argv);
    const std::string& folder = bench.path;

    const Cost indexed = Indexed(folder + "/indexed.data", 20);
    const Cost literalWal = Literal(folder + "/literal-wal.data", 5, "");
    const Cost literalFull = Literal(folder + "/literal-full.data", 1,
                                     "pragma journal_mode = delete; pragma synchronous = full;");

    std::printf("one poll of %d blocked processes, query excluded (files in %s)\n", kRows,
                folder.c_str());
    Print("indexed match + WriteSnapshot (one transaction, prepared)", indexed, indexed);
    Print("nested loop + literal INSERT per row, autocommit, WAL + NORMAL", literalWal, indexed);
    Print("nested loop + literal INSERT per row, autocommit, journal + FULL", literalFull, indexed);
    if (bench.owned)
        std::filesystem::remove_all(folder);
    return 0;
}
