// Monitors many simulated SQL Servers from one process, as the headless monitor does, and prints
// how late the polls start against their due time and the resident memory each server costs.
//
//   monitor_bench [--servers 200] [--seconds 60] [--interval 2] [--simulators 4]
//
// The simulators run the demo scenario (blocking chains forming and resolving, pile-ups, long
// waits) in a child process, so their memory is not counted. Registrations on the same
// simulator differ by leading zeros of the port ("127.0.0.1,0<port>", which the driver reads as
// the same port), so that every server still has its own history file.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PollLagClock.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerList.h"
#include "engine/monitor/ServerListener.h"
#include "engine/options/Options.h"
#include "engine/sqlserver/ConnectionBuilder.h"
#include "engine/sqlserver/SqlConnection.h"
#include "support/BenchServers.h"
#include "support/Percentile.h"
#include "support/ScratchProfile.h"
#include "support/SimulatorChild.h"

namespace quenvar {
namespace {

using Clock = std::chrono::steady_clock;

// These defaults match the usage line; ParseOptions overwrites each one that is given as a flag.
struct BenchOptions {
    int servers = 200;
    int seconds = 60;
    int interval = 2;
    int simulators = 4;
};

// Accepts only a whole decimal number above 0 with nothing after it. "5" gives 5, while "5s", "",
// "0", "-3" and values that overflow int all print the message and exit with status 2.
int ParsePositive(const std::string& flag, const std::string& text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1) {
        std::cerr << "monitor_bench: " << flag << " needs a whole number above 0\n";
        std::exit(2);
    }
    return value;
}

BenchOptions ParseOptions(int argc, char** argv) {
    BenchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Every flag needs a value after it. A last flag with nothing after it prints the usage
        // line and exits 2, even if the flag is unknown.
        if (i + 1 >= argc) {
            std::cerr << "usage: monitor_bench [--servers N] [--seconds S] [--interval I] "
                         "[--simulators K]\n";
            std::exit(2);
        }
        const std::string value = argv[++i];
        if (flag == "--servers")
            options.servers = ParsePositive(flag, value);
        else if (flag == "--seconds")
            options.seconds = ParsePositive(flag, value);
        else if (flag == "--interval")
            options.interval = ParsePositive(flag, value);
        else if (flag == "--simulators")
            options.simulators = ParsePositive(flag, value);
        else {
            std::cerr << "monitor_bench: unknown option " << flag << "\n";
            std::exit(2);
        }
    }
    // Caps simulators at servers, so that i % simulators reaches every simulator. For example,
    // --servers 2 --simulators 4 starts 2 simulators.
    options.simulators = std::min(options.simulators, options.servers);
    return options;
}

// Returns the user plus system processor time of the whole process, all threads included, in
// seconds.
double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The second field of /proc/self/statm is resident pages. With 4096-byte pages each counts 4 KiB.
// If the file cannot be read, both values stay 0.
long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Counts what the servers report; takes each poll's snapshot as the headless monitor does.
class BenchListener : public TServerListener {
public:
    explicit BenchListener(PollLagClock& clock) : clock_(clock) {}

    // Counts every finished connect, whatever the state, so Run's wait ends even when a connect
    // fails.
    void OnConnectDone(const std::string&, TServerState, const std::string&, bool) override {
        ++connectsDone;
    }
    // The header says this runs on the ticker thread. The counters are atomics because Run reads
    // them from the main thread.
    void OnPollDone(const std::string&, const TPollOutcome& outcome,
                    const TProcessList& snapshot) override {
        rows += snapshot.Count();
        for (const TProcessItem& item : snapshot)
            newEvents += item.newblocking;
        // A failed poll is still counted in polls and still ends its lag measurement.
        if (outcome.Failure)
            ++failedPolls;
        ++polls;
        clock_.PollEnded();
    }

    std::atomic<int> connectsDone{0};
    std::atomic<long> polls{0};
    std::atomic<long> failedPolls{0};
    std::atomic<long> rows{0};
    std::atomic<long> newEvents{0};

private:
    PollLagClock& clock_;
};

// Loads the ODBC driver once, so that its libraries do not count as the first server's memory.
void WarmUp(uint16_t port) {
    TSqlConnection connection;
    ApplyConnectionProperties(BenchRegistration(port, 0), connection);
    connection.Connect();
}

void RaiseOpenFileLimit() {
    rlimit limit{};
    // Raises the soft limit on open files to the hard limit, because every server holds a
    // connection and a history file. If getrlimit or setrlimit fails, the limit is left as it is.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int Run(const BenchOptions& bench) {
    RaiseOpenFileLimit();
    ScratchProfile profile;
    SimulatorChild simulators(bench.simulators);  // before any thread of this process
    UseMonitoringOptions(bench.interval);
    // Runs before residentBefore is taken, so the driver's libraries are part of the baseline.
    WarmUp(simulators.Ports()[0]);

    PollLagClock clock(bench.interval);
    BenchListener listener(clock);
    const long residentBefore = ResidentKiB();
    // Held in a unique_ptr so the list can be destroyed at 379, after the stop is timed and before
    // the results are printed.
    auto servers = std::make_unique<TServerList>(clock, &listener);
    const auto connectStart = Clock::now();
    for (int i = 0; i < bench.servers; ++i) {
        // Server i uses simulator i % simulators, with i / simulators as the second argument. With
        // 4 simulators, server 9 goes to simulator index 1 with argument 2.
        TServerInfo& server = *servers->Add("{bench-" + std::to_string(i) + "}");
        server.Settings = BenchRegistration(
            simulators.Ports()[static_cast<size_t>(i % bench.simulators)], i / bench.simulators);
        server.Connect(false);
    }
    // Waits up to five minutes for all connects, checking every 50 ms. On time-out it goes on, and
    // the monitored count shows how many servers made it.
    while (listener.connectsDone < bench.servers &&
           Clock::now() - connectStart < std::chrono::minutes(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double connectSeconds =
        std::chrono::duration<double>(Clock::now() - connectStart).count();
    int monitored = 0;
    for (int i = 0; i < servers->Count(); ++i)
        monitored += servers->Items(i)->Monitoring();

    // The first polls all start at once; the figures count from the first full interval on.
    std::this_thread::sleep_for(std::chrono::seconds(bench.interval));
    // Drops the lags recorded during the first interval, when all tickers polled at once.
    clock.Clear();
    // Polls are measured as a difference over the window, while rows, new events and failed polls
    // are printed as totals since the start.
    const long pollsBefore = listener.polls;
    const double cpuBefore = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(bench.seconds));
    const std::vector<double> lags = clock.Lags();
    const int overruns = clock.Overruns();
    const long polls = listener.polls - pollsBefore;
    // Memory is read while every server is still monitoring, before PauseAll.
    const long residentAfter = ResidentKiB();
    const double cpu = CpuSeconds() - cpuBefore;

    const auto stopStart = Clock::now();
    const bool paused = servers->PauseAll(std::chrono::minutes(2));
    const double stopSeconds = std::chrono::duration<double>(Clock::now() - stopStart).count();
    servers.reset();

    std::printf(
        "monitor_bench: %d servers on %d simulated SQL Servers (demo scenario, child "
        "process), interval %d s, measured %d s\n",
        bench.servers, bench.simulators, bench.interval, bench.seconds);
    std::printf("  connect: %d of %d monitored after %.1f s\n", monitored, bench.servers,
                connectSeconds);
    // With the defaults, 200 servers x 60 s / 2 s gives 6000 expected polls, so 5700 measured
    // polls print 95%.
    std::printf(
        "  polls: %ld measured (%.1f per second; %.0f%% of %d servers x %d s / %d s), "
        "%ld failed in all\n",
        polls, static_cast<double>(polls) / bench.seconds,
        100.0 * static_cast<double>(polls) * bench.interval /
            (static_cast<double>(bench.servers) * bench.seconds),
        bench.servers, bench.seconds, bench.interval, listener.failedPolls.load());
    std::printf("  rows: %ld in all, %ld new events\n", listener.rows.load(),
                listener.newEvents.load());
    // A percentile of 1.0 is the largest lag recorded.
    std::printf(
        "  poll start lag: p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu polls, %d after "
        "an overrun)\n",
        Percentile(lags, 0.50), Percentile(lags, 0.99), Percentile(lags, 1.0), lags.size(),
        overruns);
    // For example, 40960 KiB of growth over 200 servers prints 205 KiB per server.
    std::printf(
        "  resident memory: %.1f MiB before the servers, %.1f MiB while monitoring: "
        "%.0f KiB per server\n",
        residentBefore / 1024.0, residentAfter / 1024.0,
        static_cast<double>(residentAfter - residentBefore) / bench.servers);
    // For example, 6 s of processor time in 60 s is 10.0% of one core, and over 6000 polls it is
    // 1.00 ms per poll. Zero polls print 0.
    std::printf("  monitor CPU: %.1f s in %d s (%.1f%% of one core, %.2f ms per poll)\n", cpu,
                bench.seconds, 100.0 * cpu / bench.seconds,
                polls > 0 ? 1000.0 * cpu / static_cast<double>(polls) : 0.0);
    std::printf("  stop: every ticker paused after %.2f s%s\n", stopSeconds,
                paused ? "" : " (time-out)");
    return 0;
}

}  // namespace
}  // namespace quenvar

int main(int argc, char** argv) {
    try {
        // Bad options exit with status 2 inside ParseOptions, while exceptions from Run print
        // their message here and return 1.
        return quenvar::Run(quenvar::ParseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::cerr << "monitor_bench: " << error.what() << "\n";
        return 1;
    }
}
