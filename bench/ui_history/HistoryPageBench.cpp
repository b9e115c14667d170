// The History page on a history file written by TTraceInfo: one day holding 5000 intervals of
// blocking (a poll every 10 seconds, the number of processes changing at each poll), with the
// days before and after as full. Prints the time of a day's load into the page, of turning the
// chart's page and of selecting a moment. Runs on any Qt platform; offscreen by default.
#include <QApplication>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/history/TraceInfo.h"
#include "platform/DateTime.h"
#include "support/BenchHistory.h"
#include "view/live/ProcessGridModel.h"
#include "view/history/HistoryPage.h"

using namespace quenvar;
using namespace quenvar::ui;

namespace {

const TDateTime kDay = EncodeDate(2024, 3, 2);
constexpr int kIntervalsPerDay = 5000;
constexpr int kSecondsApart = 10;

double Milliseconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void WriteDays(const std::string& path) {
    TTraceInfo writer;
    writer.Open(path);
    TProcessList previous;
    for (int day = -1; day <= 1; ++day) {
        for (int i = 0; i < kIntervalsPerDay; ++i) {
            const TDateTime poll = IncSeconds(kDay + day, static_cast<double>(i) * kSecondsApart);
            TProcessList current;
            for (int k = 0; k < 1 + i % 4; ++k)
                current.Add() = bench::SampleBlockedRow(51 + k, poll, poll - 0.001);
            writer.WriteSnapshot(previous, current, poll);
            previous = std::move(current);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const bench::BenchFolder folder = bench::MakeBenchFolder(argc, argv);
    const std::string path = folder.path + "/page.data";
    std::printf("history page in %s\n", folder.path.c_str());
    WriteDays(path);

    TTraceInfo view;
    view.Open(path);
    THistoryPage page;
    page.SetHistorySource([&] { return &view; });
    page.resize(1000, 600);
    page.show();
    QApplication::processEvents();

    const int loads = 20;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < loads; ++i)
        page.ShowMoment(kDay + 0.5);  // reloads the day each time, then selects noon
    const double perJump = Milliseconds(start) / loads;

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < loads; ++i)
        page.cxBarEditItemChange();
    std::printf("  loading a day of %d intervals into the page:   %8.2f ms\n", kIntervalsPerDay,
                Milliseconds(start) / loads);
    std::printf("  jump to a moment (load, page, snapshot):        %8.2f ms\n", perJump);

    const int turns = 144;
    start = std::chrono::steady_clock::now();
    for (int position = 0; position < turns; ++position) {
        page.ScrollBar()->setValue(position);
        QApplication::processEvents();  // the chart repaints
    }
    std::printf("  turning a chart page (with repaint):            %8.2f ms\n",
                Milliseconds(start) / turns);

    const int clicks = 500;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < clicks; ++i)
        page.SelectMoment(IncSeconds(kDay, (i * 97) % 50000));
    std::printf("  selecting a moment (snapshot into the grid):    %8.2f ms (%d rows)\n",
                Milliseconds(start) / clicks, page.GridModel()->rowCount());

    if (folder.owned)
        std::filesystem::remove_all(folder.path);
    return 0;
}
