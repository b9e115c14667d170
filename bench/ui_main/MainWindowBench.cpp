// main_window_bench [--servers 200] [--seconds 30] [--interval 2] [--simulators 4]
//
// Start-up: from creating the main window to the window shown with the server list loaded (every
// server's node in the tree and its connect attempt started). Stall: while every server polls
// demo simulators (in a child process) at the interval, a 5 ms timer on the UI thread measures
// how late each of its ticks comes; the longest delay is the longest the window stood still.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/clock/EngineClock.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerList.h"
#include "engine/options/Options.h"
#include "engine/serverlist/ServerListFile.h"
#include "engine/servertree/TreeImages.h"
#include "engine/servertree/TreeNodes.h"
#include "registry/MainForm.h"
#include "support/BenchFlags.h"
#include "support/BenchServers.h"
#include "support/Percentile.h"
#include "support/ScratchProfile.h"
#include "support/SimulatorChild.h"
#include "support/StallMeter.h"

using namespace quenvar;

namespace {

struct BenchOptions {
    int servers = 200;
    int seconds = 30;
    int interval = 2;
    int simulators = 4;
};

BenchOptions ParseOptions(int argc, char** argv) {
    BenchOptions options;
    ReadBenchFlags(argc, argv,
                   {{"--servers", &options.servers},
                    {"--seconds", &options.seconds},
                    {"--interval", &options.interval},
                    {"--simulators", &options.simulators}});
    options.simulators = std::min(options.simulators, options.servers);
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const BenchOptions bench = ParseOptions(argc, argv);
    ScratchProfile profile;
    SimulatorChild simulators(bench.simulators);  // before any thread of this process
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    UseMonitoringOptions(bench.interval);
    WriteBenchServerList(bench.servers, simulators.Ports());

    QElapsedTimer startup;
    startup.start();
    ui::TMainForm form(EngineClock::System(), ServerListFilePath());
    form.show();
    form.FirstActivation();
    QCoreApplication::processEvents();
    const double startupMs = static_cast<double>(startup.nsecsElapsed()) / 1e6;

    // Let the servers connect and start monitoring before the stall is measured.
    QElapsedTimer connecting;
    connecting.start();
    auto monitored = [&] {
        int count = 0;
        for (int i = 0; i < form.Servers().Count(); ++i)
            count += form.Servers().Items(i)->Monitoring();
        return count;
    };
    while (monitored() < bench.servers && connecting.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    StallMeter stalls;
    stalls.Start();
    // exit(), not quit(): quit() would close the main window, which asks before ending.
    QTimer::singleShot(bench.seconds * 1000, &app, [&app] { app.exit(0); });
    app.exec();
    stalls.Stop();

    long polls = 0;
    for (int i = 0; i < form.Servers().Count(); ++i)
        polls += static_cast<long>(form.Servers().Items(i)->PollCount());
    std::printf("main window, %d servers (%d monitored), polled every %d s by %d simulators\n",
                bench.servers, monitored(), bench.interval, bench.simulators);
    std::printf("  start-up to the window shown with the list loaded: %.1f ms (target < 1000)\n",
                startupMs);
    std::printf(
        "  event loop over %d s, %ld polls: stall p50 %.2f ms, p99 %.2f ms, max %.2f ms "
        "(target max < 50)\n",
        bench.seconds, polls, Percentile(stalls.Delays(), 0.5), Percentile(stalls.Delays(), 0.99),
        stalls.Max());
    form.Servers().PauseAll(std::chrono::minutes(2));
    return 0;
}
