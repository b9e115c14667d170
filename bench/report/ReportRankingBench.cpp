// Prints how long the duration reports take: our ndt against the literal correlated subquery.
//
//   report_ranking_bench [folder] [rows] [literal rows]
//
// Fills a history of `rows` traceinfo rows (default 1 000 000: polls every 2 s of 4 head blockers
// and 6 blocked processes, each blocking event lasting 5 polls) and times "Top SQL by Average
// Duration" and "by Maximal Duration" over the whole of it. The literal subquery scans the table
// once per selected row, so it is timed on smaller histories (default 5 000 and 10 000 rows)
// with ours beside it, and scaled to `rows` by the square of the size ratio. Given a folder, the
// large history is kept there for the next run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "engine/history/ReportRanking.h"
#include "engine/history/TraceInfo.h"
#include "support/BenchHistory.h"

using namespace quenvar;
using Clock = std::chrono::steady_clock;

namespace {

void Fill(TTraceInfo& history, long rows) {
    const TDateTime start = EncodeDate(2026, 12, 1);
    TProcessList previous;
    long written = 0;
    for (long poll = 0; written < rows; ++poll) {
        const TDateTime ct = start + poll * 2 / kSecondsPerDay;
        TProcessList current;
        for (int i = 0; i < 10 && written < rows; ++i, ++written) {
            const int spid = 51 + i;
            TProcessItem& item = current.Add();
            item = bench::SampleBlockedRow(spid, ct, ct - 0.01);
            const long event = (poll + i) / 5;
            item.dt = static_cast<int32_t>(((poll + i) % 5) * 2);
            item.newblocking = (poll + i) % 5 == 0;
            item.sqlcommand = "update accounts set balance = balance - @p1 where id = " +
                              std::to_string(event % 50);
            if (i < 4)
                item.blockname = "";
        }
        history.WriteSnapshot(previous, current, ct);
        previous = std::move(current);
    }
}

// Wall-clock seconds of one report; cpuSeconds (when given) gets the processor time it took,
// which a busy machine disturbs less.
double Seconds(TTraceInfo& history, TReportRanking::NdtMethod method, int tag,
               double* cpuSeconds = nullptr) {
    TReportRanking ranking(history, method);
    const auto begin = Clock::now();
    const std::clock_t cpuBegin = std::clock();
    ranking.Rank(tag, 0, 1e6);
    if (cpuSeconds)
        *cpuSeconds = static_cast<double>(std::clock() - cpuBegin) / CLOCKS_PER_SEC;
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

std::string Fresh(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    std::filesystem::remove(path);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchFolder folder = bench::MakeBenchFolder(argc > 1 ? 2 : 1, argv);
    const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
    const long literalRows = argc > 3 ? std::atol(argv[3]) : 10000;

    std::printf("duration reports: ndt through an index against the literal subquery\n");
    double literalAtSlice = 0;
    for (long slice : {literalRows / 2, literalRows}) {
        TTraceInfo history;
        history.Open(Fresh(folder.path, "slice.data"));
        Fill(history, slice);
        const double ours = Seconds(history, TReportRanking::NdtMethod::Indexed, 1);
        literalAtSlice = Seconds(history, TReportRanking::NdtMethod::Literal, 1);
        std::printf("  %8ld rows: literal %8.3f s, ours %8.4f s (%.0fx)\n", slice, literalAtSlice,
                    ours, literalAtSlice / ours);
    }

    // A history of that size left by an earlier run in the same folder is used again.
    const std::string fullPath = folder.path + "/full-" + std::to_string(rows) + ".data";
    const bool filled = std::filesystem::exists(fullPath);
    TTraceInfo history;
    history.Open(fullPath);
    if (!filled) {
        const auto fillBegin = Clock::now();
        Fill(history, rows);
        std::printf("  filled %ld rows in %.1f s\n", rows,
                    std::chrono::duration<double>(Clock::now() - fillBegin).count());
    }
    Seconds(history, TReportRanking::NdtMethod::Indexed, 0);  // the file in the page cache
    double averageCpu = 0;
    double maximalCpu = 0;
    const double average = Seconds(history, TReportRanking::NdtMethod::Indexed, 1, &averageCpu);
    const double maximal = Seconds(history, TReportRanking::NdtMethod::Indexed, 7, &maximalCpu);
    const double frequency = Seconds(history, TReportRanking::NdtMethod::Indexed, 0);
    const double scale = static_cast<double>(rows) / literalRows;
    const double literalScaled = literalAtSlice * scale * scale;
    std::printf(
        "  %8ld rows: ours %.3f s (processor %.3f s) Average Duration, %.3f s (processor "
        "%.3f s) Maximal Duration (every sample), %.3f s Frequency\n",
        rows, average, averageCpu, maximal, maximalCpu, frequency);
    std::printf("  literal scaled from %ld rows by (%ld/%ld)^2: %.0f s, %.0fx ours\n", literalRows,
                rows, literalRows, literalScaled, literalScaled / average);
    history.Close();
    if (folder.owned)
        std::filesystem::remove_all(folder.path);
    return 0;
}
