// view_live_bench [--servers 50] [--seconds 20] [--interval 2] [--simulators 4] [--processes 1000]
//
// Every server polls demo simulators (in a child process) at the interval, so every server view
// takes a snapshot per poll into its live chart and process grid. One more server polls a
// simulator in this process whose process table holds one head blocker and processes - 1 blocked
// processes; its view's Process Blocking page is in front. A 5 ms timer on the UI thread measures
// how late each of its ticks comes; the longest delay is the longest the window stood still.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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
#include "registry/ServerTreeView.h"
#include "simserver/SimServer.h"
#include "support/BenchFlags.h"
#include "support/BenchServers.h"
#include "support/Percentile.h"
#include "support/ScratchProfile.h"
#include "support/SimulatorChild.h"
#include "support/StallMeter.h"
#include "view/InterfaceForm.h"
#include "view/live/ProcessBlockingPage.h"
#include "view/live/ProcessGridModel.h"

using namespace quenvar;

namespace {

struct BenchOptions {
    int servers = 50;
    int seconds = 20;
    int interval = 2;
    int simulators = 4;
    int processes = 1000;
};

BenchOptions ParseOptions(int argc, char** argv) {
    BenchOptions options;
    ReadBenchFlags(argc, argv,
                   {{"--servers", &options.servers},
                    {"--seconds", &options.seconds},
                    {"--interval", &options.interval},
                    {"--simulators", &options.simulators},
                    {"--processes", &options.processes}});
    options.processes = std::max(2, options.processes);
    options.simulators = std::min(options.simulators, options.servers);
    return options;
}

void SetOptions(const BenchOptions& bench) {
    TOption options;
    options.AutoStart = true;
    options.RefreshInterval = bench.interval;
    options.AlertSetting = false;
    Options.Replace(options);
}

void FillBusyServer(qsim::SimServer& simulator, int processes) {
    simulator.Command(R"(process add {"spid":51,"hostname":"APP01","program_name":"OrderEntry"})");
    for (int spid = 52; spid < 51 + processes; ++spid) {
        simulator.Command(
            R"(process add {"spid":)" + std::to_string(spid) + R"(,"hostname":"WEB)" +
            std::to_string(spid % 40) +
            R"(","program_name":"Web Shop","inputbuffer":"select * from dbo.Orders"})");
        simulator.Command("block " + std::to_string(spid) + " 51");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const BenchOptions bench = ParseOptions(argc, argv);
    ScratchProfile profile;
    SimulatorChild simulators(bench.simulators);  // before any thread of this process
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    qsim::SimServer busySimulator;
    const uint16_t busyPort = busySimulator.Start("127.0.0.1", 0);
    FillBusyServer(busySimulator, bench.processes);
    SetOptions(bench);
    // The demo servers, then the busy server last.
    WriteBenchServerList(bench.servers, simulators.Ports(),
                         {{"{bench-busy}", BenchRegistration(busyPort)}});

    ui::TMainForm form(EngineClock::System(), ServerListFilePath());
    form.resize(1200, 800);
    form.show();
    form.FirstActivation();

    QElapsedTimer connecting;
    connecting.start();
    auto monitored = [&] {
        int count = 0;
        for (int i = 0; i < form.Servers().Count(); ++i)
            count += form.Servers().Items(i)->Monitoring();
        return count;
    };
    TServerInfo* busy = nullptr;
    for (int i = 0; i < form.Servers().Count(); ++i)
        if (form.Servers().Items(i)->ID == "{bench-busy}")
            busy = form.Servers().Items(i);
    TTreeNode* busyNode = form.ServerNode(busy);
    qint64 reported = 0;
    while ((monitored() <= bench.servers || !busyNode || busyNode->Count() < 5) &&
           connecting.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        busyNode = form.ServerNode(busy);
        if (connecting.elapsed() - reported >= 1000) {
            reported = connecting.elapsed();
            std::fprintf(stderr, "%lld ms: %d monitored, busy server: state %d, %d page nodes\n",
                         reported, monitored(), int(busy->State()),
                         busyNode ? busyNode->Count() : -1);
        }
    }
    if (busyNode && busyNode->Count() >= 5)
        form.Tree().SelectNode(busyNode->Item(ui::TInterfaceForm::ProcessBlocking));
    // Every server's view built, as after a user has opened each of them: all of them live.
    for (int i = 0; i < form.Servers().Count(); ++i)
        form.ViewOf(form.Servers().Items(i));
    ui::TInterfaceForm* busyView = form.ViewOf(busy);
    const ui::TProcessGridModel* busyGrid = busyView->ProcessBlockingPage()->ProcessModel();
    while (busyGrid->rowCount() < bench.processes && connecting.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    StallMeter stalls;
    const uint64_t busyPollsBefore = busy->PollCount();
    stalls.Start();
    // A loop of its own: quitting the application would close the main window, which asks first.
    QEventLoop measuring;
    QTimer::singleShot(bench.seconds * 1000, &measuring, &QEventLoop::quit);
    measuring.exec();
    stalls.Stop();

    long polls = 0;
    for (int i = 0; i < form.Servers().Count(); ++i)
        polls += static_cast<long>(form.Servers().Items(i)->PollCount());
    std::printf(
        "server views, %d demo servers + 1 with %d processes in blocking (%d monitored), "
        "polled every %d s\n",
        bench.servers, bench.processes, monitored(), bench.interval);
    std::printf("  page in front: %s of the busy server, %d rows\n",
                busyView->PageIndex() == ui::TInterfaceForm::ProcessBlocking ? "Process Blocking"
                                                                             : "another page",
                busyGrid->rowCount());
    std::printf(
        "  event loop over %d s, %ld polls (%llu of the busy server): stall p50 %.2f ms, "
        "p99 %.2f ms, max %.2f ms (target max < 50)\n",
        bench.seconds, polls, static_cast<unsigned long long>(busy->PollCount() - busyPollsBefore),
        Percentile(stalls.Delays(), 0.5), Percentile(stalls.Delays(), 0.99), stalls.Max());
    // The view's own share: one snapshot of the busy server's size merged and painted, with every
    // duration moved on, as each poll of a long blocking episode does.
    TProcessList snapshot = busy->TakeLatest().value_or(TProcessList{});
    if (snapshot.Empty())
        for (int i = 0; i < busyGrid->rowCount(); ++i)
            snapshot.Add() = busyGrid->Process(i);
    std::vector<double> merges;
    for (int round = 0; round < 10; ++round) {
        for (TProcessItem& item : snapshot)
            item.dt += 2;
        QElapsedTimer merge;
        merge.start();
        busyView->ShowSnapshot(snapshot);
        busyView->repaint();
        merges.push_back(static_cast<double>(merge.nsecsElapsed()) / 1e6);
    }
    std::printf("  one %d-process snapshot shown and painted: median %.2f ms, max %.2f ms\n",
                snapshot.Count(), Percentile(merges, 0.5),
                *std::max_element(merges.begin(), merges.end()));
    std::fflush(stdout);
    form.Servers().PauseAll(std::chrono::minutes(2));
    return 0;
}
