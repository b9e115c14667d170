/*
 * Implements the run subcommand, the monitor without windows. Run prepares everything in a fixed
 * order: the signal waiter before any thread starts, the descriptor limit, an optional demo
 * profile, the single-instance lock, the options, an optional simulator and then the
 * HeadlessMonitor. It then ticks the monitor every 200 ms until a signal arrives. StopInOrder
 * waits for busy servers, after which a final tick runs and the server list is saved. Any failure
 * before the loop returns kCannotStart.
 */
#include "RunCommand.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "AutostartKeeper.h"
#include "CliCommand.h"
#include "DemoProfile.h"
#include "HeadlessMonitor.h"
#include "RunEvent.h"
#include "RunOptions.h"
#include "SignalWaiter.h"
#include "engine/sqlserver/ConnectionBuilder.h"
#include "engine/clock/EngineClock.h"
#include "engine/options/Options.h"
#include "engine/serverlist/ServerListError.h"
#include "engine/serverlist/ServerListFile.h"
#include "platform/instance/SingleInstanceLock.h"
#include "simserver/SimServer.h"

namespace quenvar {

namespace {

// Exit statuses of the run command.
enum ExitStatus { kDone = 0, kCannotStart = 1, kUsage = 2 };

constexpr auto kTick = std::chrono::milliseconds(200);
constexpr auto kBusyReport = std::chrono::seconds(2);
constexpr int kDemoAlertSeconds = 30;
constexpr const char* kDemoAlias = "Demo SQL Server";

void PrintError(const std::string& message) {
    // Flushes standard output first, so the error line does not appear ahead of earlier progress
    // lines on a shared terminal.
    std::cout.flush();
    std::cerr << "quenvar-monitor run: " << message << std::endl;
}

void Say(const std::string& text) {
    // Prefixes each progress line with the local HH:MM:SS time.
    std::cout << ClockText(NowLocal()) << "  " << text << std::endl;
}

// Every monitored server keeps a connection and its history file (with the file's journal) open:
// a few hundred servers pass the usual soft limit of 1024 descriptors.
void RaiseOpenFileLimit() {
    rlimit limit{};
    // Raises only the soft limit, up to the hard one, for example from 1024 to 524288. A failure
    // of setrlimit is ignored and the old limit stays.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The options of the desktop program; what cannot be read keeps its default.
void LoadOptions() {
    // Constructed before Options.Load so that Restore afterwards can put the autostart entry back
    // as it was before loading.
    const AutostartKeeper autostart;
    try {
        // Load errors are reported but never stop the program.
        Options.Load();
    } catch (const std::exception& error) {
        PrintError(std::string("the options could not all be read (") + error.what() +
                   "); the rest keep their defaults");
    }
    const std::string problem = autostart.Restore();
    if (!problem.empty())
        PrintError("the autostart entry could not be kept as it was: " + problem);
}

// The demo alerts after a short block and never sends mail.
void ApplyDemoOptions(const RunOptions& options) {
    // The options are copied, changed and then replaced as a whole.
    TOption demo = Options.Snapshot();
    demo.AlertSetting = true;
    // Uses --alert-seconds when given, otherwise 30.
    demo.AlertSeconds = options.alertSeconds.value_or(kDemoAlertSeconds);
    demo.SentToSetting = false;
    Options.Replace(demo);
}

TConnectionProperties DemoServer(uint16_t port) {
    TConnectionProperties server;
    // port is the value the simulator's Start returned.
    server.ServerName = "127.0.0.1," + std::to_string(port);
    server.AuthenticationMode = 1;
    server.LoginName = "sa";
    // These are the credentials announced in RegisterServers.
    server.Password = "demo";
    server.RememberPassword = true;
    server.Alias = kDemoAlias;
    server.NetworkPacketSize = 4096;
    server.ConectionTimeOut = 15;
    return server;
}

// Registers what there is to monitor; false when the program cannot go on.
bool RegisterServers(HeadlessMonitor& monitor, const RunOptions& options, uint16_t demoPort) {
    if (options.demo) {
        const TConnectionProperties server = DemoServer(demoPort);
        Say("Demo SQL Server simulator on " + server.ServerName +
            " (login sa, password demo); alert after " +
            std::to_string(Options.Snapshot().AlertSeconds) + " seconds, no mail. Ctrl+C ends.");
        monitor.AddServer(server);
        return true;
    }
    try {
        // LoadServerList returns problems that do not stop loading, printed one per line; a
        // TServerListError means the list could not be read at all.
        for (const std::string& problem : monitor.LoadServerList())
            PrintError(problem);
    } catch (const TServerListError& error) {
        PrintError("the server list " + monitor.ServerListPath() +
                   " cannot be read: " + error.what());
        return false;
    }
    // An empty list is fatal, because there would be nothing to monitor.
    if (monitor.ServerCount() == 0) {
        PrintError("no server is registered in " + monitor.ServerListPath() +
                   "; register servers with the desktop program first");
        return false;
    }
    const int count = monitor.ServerCount();
    Say("Loaded " + std::to_string(count) + (count == 1 ? " server" : " servers") + " from " +
        monitor.ServerListPath() + ". Ctrl+C ends.");
    return true;
}

void SaveServerList(HeadlessMonitor& monitor) {
    try {
        monitor.SaveServerList();
    } catch (const std::exception& error) {
        PrintError(std::string("the server list could not be saved: ") + error.what());
    }
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Pauses every ticker and waits for the polls and connect attempts in progress. A second signal
// ends the program at once.
void StopInOrder(HeadlessMonitor& monitor, SignalWaiter& signals) {
    Say("Stopping: waiting for the polls in progress.");
    monitor.BeginStop();
    // Reports every two seconds while waiting, advancing nextReport by a fixed step rather than
    // from now.
    auto nextReport = std::chrono::steady_clock::now() + kBusyReport;
    for (;;) {
        // Ticking each round lets the monitor handle finished polls, so BusyServers can shrink.
        monitor.Tick();
        const std::vector<std::string> busy = monitor.BusyServers();
        if (busy.empty())
            return;
        if (std::chrono::steady_clock::now() >= nextReport) {
            Say("Still waiting for " + JoinNames(busy) + ". Ctrl+C again ends at once.");
            nextReport += kBusyReport;
        }
        // The 100 ms wait paces the loop and also catches the second signal.
        if (signals.Wait(std::chrono::milliseconds(100)) != 0) {
            Say("Ending at once.");
            SaveServerList(monitor);
            std::cout.flush();
            // std::_Exit skips destructors and atexit handlers, which is why the list is saved and
            // standard output flushed by hand just before; the status is 1.
            std::_Exit(kCannotStart);
        }
    }
}

int Run(const RunOptions& options) {
    SignalWaiter signals;  // before any thread starts
    RaiseOpenFileLimit();
    std::optional<DemoProfile> demoProfile;
    if (options.demo) {
        try {
            demoProfile.emplace();
        } catch (const DemoProfileError& error) {
            PrintError(error.what());
            return kCannotStart;
        }
        std::cout << "Demo profile: " << demoProfile->Root()
                  << " (the demo's own server list, options, history and error log)" << std::endl;
    }
    // A lock held by another process stops the program; any other failure to take it only warns.
    const SingleInstanceLock instance;
    if (instance.HeldElsewhere()) {
        PrintError("Quenvar is already running against this profile (lock " +
                   SingleInstanceLock::LockFilePath() + ")");
        return kCannotStart;
    }
    if (!instance.Acquired())
        PrintError("going on without the single-instance lock: " + instance.Failure());

    LoadOptions();
    // Demo settings are applied after loading, so they override the loaded values.
    if (options.demo)
        ApplyDemoOptions(options);
    if (!options.driver.empty())
        SetOdbcDriverName(options.driver);

    // Declared before the monitor: it serves until every server has disconnected.
    std::unique_ptr<qsim::SimServer> simulator;
    uint16_t demoPort = 0;
    if (options.demo) {
        try {
            simulator = std::make_unique<qsim::SimServer>();
            // Start is given port 0, and the port it returns is the one the demo server connects
            // to.
            demoPort = simulator->Start("127.0.0.1", 0);
            simulator->StartDemo();
        } catch (const std::exception& error) {
            PrintError(std::string("the demo SQL Server simulator did not start: ") + error.what());
            return kCannotStart;
        }
    }

    HeadlessMonitor monitor(EngineClock::System(), std::cout, ServerListFilePath(),
                            options.reconnectSeconds);
    if (!RegisterServers(monitor, options, demoPort))
        return kCannotStart;
    // Wait returns nonzero once a signal has arrived, and otherwise it paces the ticks.
    for (;;) {
        monitor.Tick();
        if (signals.Wait(kTick) != 0)
            break;
    }
    StopInOrder(monitor, signals);
    // One more tick after StopInOrder returns, so the monitor handles whatever arrived since its
    // last tick there before the list is saved.
    monitor.Tick();
    SaveServerList(monitor);
    Say("Stopped.");
    return kDone;
}

}  // namespace

int RunMonitor(const std::vector<std::string>& args) {
    RunOptions options;
    try {
        // A bad command line gives kUsage and never reaches Run.
        options = ParseRunOptions(args);
    } catch (const RunUsageError& error) {
        PrintError(std::string(error.what()) + " (try --help)");
        return kUsage;
    }
    if (options.help) {
        std::cout << RunUsage();
        return kDone;
    }
    return Run(options);
}

namespace {

// Registers "run" with its description and RunMonitor during static initialisation.
const CliCommandRegistration registration(
    {"run", "monitor the registered servers without windows (--demo: a simulated server)",
     RunMonitor});

}  // namespace

}  // namespace quenvar
