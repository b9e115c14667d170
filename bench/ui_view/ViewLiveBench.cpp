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
#include "support/ScratchProfile.h"
#include "support/SimulatorChild.h"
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
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::max(1, std::atoi(argv[i + 1]));
        if (flag == "--servers")
            options.servers = value;
        else if (flag == "--seconds")
            options.seconds = value;
        else if (flag == "--interval")
            options.interval = value;
        else if (flag == "--simulators")
            options.simulators = value;
        else if (flag == "--processes")
            options.processes = std::max(2, value);
    }
    options.simulators = std::min(options.simulators, options.servers);
    return options;
}

TConnectionProperties BenchSettings(const std::string& serverName) {
    TConnectionProperties settings;
    settings.ServerName = serverName;
    settings.AuthenticationMode = 1;
    settings.LoginName = "sa";
    settings.Password = "demo";
    settings.RememberPassword = true;
    settings.ConectionTimeOut = 30;
    return settings;
}

// The demo servers (distinct names through leading zeros, so each has its own history file),
// then the busy server last.
void WriteServerList(const BenchOptions& bench, const std::vector<uint16_t>& ports,
                     uint16_t busyPort) {
    TTreeNodes nodes;
    TServerList servers;
    TTreeNode* group = nodes.AddChild(nullptr, "Bench", TreeImage::Group);
    for (int i = 0; i < bench.servers; ++i) {
        TServerInfo* server = servers.Add("{bench-" + std::to_string(i) + "}");
        const uint16_t port = ports[static_cast<size_t>(i % bench.simulators)];
        server->Settings = BenchSettings(
            "127.0.0.1," + std::string(static_cast<size_t>(i / bench.simulators), '0') +
            std::to_string(port));
        nodes.AddChild(group, server->Settings.ServerName, TreeImage::None, server);
    }
    TServerInfo* busy = servers.Add("{bench-busy}");
    busy->Settings = BenchSettings("127.0.0.1," + std::to_string(busyPort));
    nodes.AddChild(group, busy->Settings.ServerName, TreeImage::None, busy);
    TServerListFile(ServerListFilePath()).SaveServerListFile(nodes);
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
        simulator.Command(R"(process add {"spid":)" + std::to_string(spid) +
                          R"(,"hostname":"WEB)" + std::to_string(spid % 40) +
                          R"(","program_name":"Web Shop","inputbuffer":"select * from dbo.Orders"})");
        simulator.Command("block " + std::to_string(spid) + " 51");
    }
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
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
    WriteServerList(bench, simulators.Ports(), busyPort);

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
                         reported, monitored(), int(busy->State()), busyNode ? busyNode->Count() : -1);
        }
    }
    if (busyNode && busyNode->Count() >= 5)
        form.Tree().SelectNode(busyNode->Item(ui::TInterfaceForm::ProcessBlocking));
    ui::TInterfaceForm* busyView = form.ViewOf(busy);
    const ui::TProcessGridModel* busyGrid = busyView->ProcessBlockingPage()->ProcessModel();
    while (busyGrid->rowCount() < bench.processes && connecting.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    constexpr int kTickMs = 5;
    std::vector<double> delays;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        delays.push_back(
            std::max(0.0, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - kTickMs));
        sinceTick.restart();
    });
    const uint64_t busyPollsBefore = busy->PollCount();
    sinceTick.start();
    tick.start(kTickMs);
    // A loop of its own: quitting the application would close the main window, which asks first.
    QEventLoop measuring;
    QTimer::singleShot(bench.seconds * 1000, &measuring, &QEventLoop::quit);
    measuring.exec();
    tick.stop();

    long polls = 0;
    for (int i = 0; i < form.Servers().Count(); ++i)
        polls += static_cast<long>(form.Servers().Items(i)->PollCount());
    std::printf("server views, %d demo servers + 1 with %d processes in blocking (%d monitored), "
                "polled every %d s\n",
                bench.servers, bench.processes, monitored(), bench.interval);
    std::printf("  page in front: %s of the busy server, %d rows\n",
                busyView->PageIndex() == ui::TInterfaceForm::ProcessBlocking
                    ? "Process Blocking"
                    : "another page",
                busyGrid->rowCount());
    std::printf("  event loop over %d s, %ld polls (%llu of the busy server): stall p50 %.2f ms, "
                "p99 %.2f ms, max %.2f ms (target max < 50)\n",
                bench.seconds, polls,
                static_cast<unsigned long long>(busy->PollCount() - busyPollsBefore),
                Percentile(delays, 0.5), Percentile(delays, 0.99),
                delays.empty() ? 0.0 : *std::max_element(delays.begin(), delays.end()));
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
