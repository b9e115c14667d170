// Rows per second written to a history database: WriteSnapshot (one transaction and a prepared
// statement per 1000-row snapshot) against one literal autocommit INSERT per row.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/history/TraceInfo.h"
#include "platform/DateTime.h"
#include "support/BenchHistory.h"

using namespace quenvar;

namespace {

// Every snapshot has exactly this many rows, so SnapshotRowsPerSecond can count the rows written
// as snapshots times this constant without asking the lists.
constexpr int kSnapshotRows = 1000;

// Builds the rows with spids 51 up to 1050, passing SampleBlockedRow a second time of 0.001 day,
// which is 86.4 seconds, before the poll time.
TProcessList Snapshot(TDateTime pollTime) {
    TProcessList list;
    for (int i = 0; i < kSnapshotRows; ++i)
        list.Add() = bench::SampleBlockedRow(51 + i, pollTime, pollTime - 0.001);
    return list;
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
        // TDateTime counts days, so i / 86400.0 places the polls one second apart from midnight:
        // 20 snapshots span 00:00:00 to 00:00:19.
        TDateTime poll = EncodeDate(2024, 3, 1) + i / 86400.0;
        TProcessList current = Snapshot(poll);
        history.WriteSnapshot(previous, current, poll);
        // The current snapshot becomes the previous one for the next WriteSnapshot; the first call
        // gets an empty list.
        previous = std::move(current);
    }
    // With the defaults this is 20 x 1000 = 20000 rows over the elapsed wall time, which also
    // includes building each snapshot.
    return snapshots * kSnapshotRows / Seconds(start);
}

// pragmas: the connection settings of the run ("" keeps the program's WAL + NORMAL).
double LiteralRowsPerSecond(const std::string& path, int rows, const std::string& pragmas) {
    auto database = bench::OpenLiteralWriter(path, pragmas);
    TDateTime poll = EncodeDate(2024, 3, 1);
    // The timed loop includes building each row and formatting its INSERT text, not only the
    // Execute.
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rows; ++i)
        database->Execute(bench::LiteralTraceInsert(bench::SampleBlockedRow(51 + i, poll, poll)));
    return rows / Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    // Optional argument: the folder to write in (default: a new one under $TMPDIR or /tmp).
    const bench::BenchFolder bench = bench::MakeBenchFolder(argc, argv);
    const std::string& folder = bench.path;

    const int snapshots = 20;
    const int walRows = 5000;
    // This is smaller than walRows, but both results are rates per second, so the two runs still
    // compare.
    const int fullSyncRows = 300;
    // Each method writes its own file in the folder, so the three measurements do not share a
    // database.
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
    // The ratio is batched over literal. For example, 200000 rows/s against 20000 rows/s prints
    // 10.0.
    std::printf(
        "  literal INSERT per row, autocommit, WAL + synchronous NORMAL (%5d rows): "
        "%10.0f rows/s  ratio %6.1f\n",
        walRows, literalWal, batched / literalWal);
    std::printf(
        "  literal INSERT per row, autocommit, rollback journal + FULL (%5d rows):  "
        "%10.0f rows/s  ratio %6.1f\n",
        fullSyncRows, literalFull, batched / literalFull);
    // The folder is removed only when owned is set, as it is for the default new folder.
    if (bench.owned)
        std::filesystem::remove_all(folder);
    return 0;
}
