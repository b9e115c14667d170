// What the history page waits for: loading a day with 5000 intervals, and the snapshot at a
// moment on a file of one million traceinfo rows. Both files are written by TTraceInfo.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "engine/history/HistoryReader.h"
#include "engine/history/TraceInfo.h"
#include "platform/DateTime.h"
#include "support/BenchHistory.h"

using namespace quenvar;

namespace {

const TDateTime kDay = EncodeDate(2024, 3, 2);

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TProcessList Snapshot(int rows, TDateTime pollTime) {
    TProcessList list;
    list.Reserve(rows);
    for (int i = 0; i < rows; ++i)
        list.Add() = bench::SampleBlockedRow(51 + i, pollTime, pollTime - 0.001);
    return list;
}

// Polls every secondsApart from first on; the number of processes alternates between
// rowsPerPoll and rowsPerPoll + 1 every pollsPerInterval polls, each change opening an interval.
// Returns the number of rows written.
long long WritePolls(TTraceInfo& history, TDateTime first, int polls, int secondsApart,
                     int rowsPerPoll, int pollsPerInterval) {
    TProcessList previous;
    long long rows = 0;
    for (int i = 0; i < polls; ++i) {
        TDateTime poll = IncSeconds(first, static_cast<double>(i) * secondsApart);
        TProcessList current = Snapshot(rowsPerPoll + (i / pollsPerInterval) % 2, poll);
        history.WriteSnapshot(previous, current, poll);
        rows += current.Count();
        previous = std::move(current);
    }
    return rows;
}

void DayLoad(const std::string& path) {
    {
        TTraceInfo writer;
        writer.Open(path);
        // 5000 intervals on each of three days: the day before, the day, the day after.
        for (int day = -1; day <= 1; ++day)
            WritePolls(writer, kDay + day, 5000, 10, 1, 1);
    }
    TTraceInfo view;
    view.Open(path);
    THistoryReader reader(view);
    const int loads = 50;
    size_t intervals = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < loads; ++i)
        intervals = reader.IntervalsOverlapping(kDay).size();
    std::printf("  loading a day (IntervalsOverlapping), %zu intervals of 15000: %8.2f ms\n",
                intervals, Seconds(start) / loads * 1000);
}

void MomentLookup(const std::string& path) {
    const int polls = 10000;
    long long written = 0;
    {
        TTraceInfo writer;
        writer.Open(path);
        written = WritePolls(writer, kDay, polls, 5, 100, 50);  // 1005000 rows
    }
    TTraceInfo view;
    view.Open(path);
    THistoryReader reader(view);
    std::mt19937 generator(11);
    std::uniform_real_distribution<double> offset(0, polls * 5.0);
    const int lookups = 2000;
    size_t rows = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < lookups; ++i)
        rows += reader.SnapshotAt(StripMilliseconds(IncSeconds(kDay, offset(generator)))).Count();
    std::printf("  snapshot at a moment (SnapshotAt), %lld rows in traceinfo, %zu rows each: "
                "%8.3f ms\n",
                written, rows / lookups, Seconds(start) / lookups * 1000);
}

}  // namespace

int main(int argc, char** argv) {
    // Optional argument: the folder to write in (default: a new one under $TMPDIR or /tmp).
    const bench::BenchFolder bench = bench::MakeBenchFolder(argc, argv);
    std::printf("history reads in %s\n", bench.path.c_str());
    DayLoad(bench.path + "/day.data");
    MomentLookup(bench.path + "/moments.data");
    if (bench.owned)
        std::filesystem::remove_all(bench.path);
    return 0;
}
