/*
 * Implements the probe subcommand. RunProbe parses the options, gets a password for a SQL Server
 * login and installs the stop handlers. Probe then connects, checks sysadmin membership and prints
 * a blocking snapshot every interval. The signal handlers only set an atomic flag, which the loop
 * and WaitUntil check, so a stop takes effect between snapshots. Each failure path maps to one of
 * the ExitStatus values, and the static registration object registers the command name, its
 * description and RunProbe during static initialisation.
 */
#include "ProbeCommand.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "CliCommand.h"
#include "ProbeOptions.h"
#include "ProbePassword.h"
#include "SnapshotTable.h"
#include "engine/sqlserver/ConnectionBuilder.h"
#include "engine/sqlserver/OdbcError.h"
#include "engine/process/ProcessList.h"
#include "engine/poll/ReadSnapshot.h"
#include "engine/sqlserver/RunTemplate.h"
#include "engine/sqlserver/SqlConnection.h"
#include "engine/sqlserver/SqlQuery.h"

namespace quenvar {

namespace {

// These values match the exit statuses listed in ProbeUsage.
enum ExitStatus { kDone = 0, kServerFailure = 1, kUsage = 2, kNotSysadmin = 3 };

const char* const kNotSysadminMessage =
    "The user credentials supplied do not represent a member of the sysadmin role. Quenvar "
    "requires sysadmin privileges.";

std::atomic<bool> stopRequested{false};

// Only sets the flag; all the real work happens in the code that polls it.
extern "C" void RequestStop(int) {
    stopRequested = true;
}

// SIGINT and SIGTERM end the probe after the current snapshot; no SA_RESTART, so a sleep ends.
void InstallStopHandlers() {
    // Value-initialised, so sa_flags is zero and no SA_RESTART is set.
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Waits until the next snapshot is due or a stop is requested.
void WaitUntil(std::chrono::steady_clock::time_point due) {
    // Checks every 50 ms, so a stop is noticed within about that time however long the interval
    // is; a 2-second interval means up to 40 checks.
    while (!stopRequested && std::chrono::steady_clock::now() < due)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void PrintError(const std::string& message) {
    std::cerr << "quenvar-monitor probe: " << message << std::endl;
}

bool IsSysadmin(TSqlQuery& query) {
    RunTemplate(query, "IsAdminMember");
    // Any nonzero value in the first field counts as membership.
    return query.Fields(0).AsInteger() != 0;
}

void PrintSnapshot(TSqlQuery& query) {
    RunTemplate(query, "GetProcessBlocking");
    TProcessList snapshot;
    ReadSnapshot(query, snapshot);
    std::cout << FormatSnapshotTable(snapshot, NowLocal()) << std::flush;
}

// Gives a SQL Server login its password, warning when it came on the command line; false when
// the user ended the prompt without one.
bool ObtainPassword(ProbeOptions& options) {
    // Mode 1 is a SQL Server login, as ParseProbeOptions sets it; Windows authentication (mode 0)
    // needs no password.
    if (options.server.AuthenticationMode != 1)
        return true;
    // The password is already in options.server.Password, so it only needs the warning.
    if (options.passwordOnCommandLine) {
        PrintError(std::string("warning: --password shows the password to every local user in "
                               "the process list; set ") +
                   kProbePasswordVariable + " or answer the prompt instead");
        return true;
    }
    // May throw ProbeUsageError when the variable is unset and standard input is not a terminal;
    // RunProbe catches it.
    std::optional<std::string> password = ReadProbePassword(
        "Password for " + options.server.LoginName + " on " + options.server.ServerName + ": ");
    if (!password) {
        PrintError("no password given");
        return false;
    }
    options.server.Password = std::move(*password);
    return true;
}

int Probe(const ProbeOptions& options) {
    // The driver is set before any connection is built, so the connection below uses it.
    if (!options.driver.empty())
        SetOdbcDriverName(options.driver);
    TSqlConnection connection;
    ApplyConnectionProperties(options.server, connection);
    TSqlQuery query(connection);
    query.SetCommandTimeout(options.server.ExecutionTimeOut);
    // Only OdbcError is caught: a failed connect and a failed sysadmin query both give
    // kServerFailure.
    try {
        connection.Connect();
        if (!IsSysadmin(query)) {
            PrintError(kNotSysadminMessage);
            return kNotSysadmin;
        }
    } catch (const OdbcError& error) {
        PrintError(options.server.ServerName + ": " + error.what());
        return kServerFailure;
    }

    // Converts fractional seconds to steady_clock ticks; for example, 0.5 becomes 500 ms.
    const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.intervalSeconds));
    while (!stopRequested) {
        // The interval is measured from the start of each snapshot. A slow snapshot shortens the
        // wait, and one longer than the interval makes the next start at once.
        const auto started = std::chrono::steady_clock::now();
        try {
            PrintSnapshot(query);
        } catch (const OdbcError& error) {
            // The next turn reconnects when the link died; a single snapshot has no next turn.
            PrintError(options.server.ServerName + ": " + error.what());
            // In the repeating mode an error only prints, and the loop goes on.
            if (options.once)
                return kServerFailure;
        }
        if (options.once)
            break;
        WaitUntil(started + interval);
    }
    return kDone;
}

}  // namespace

int RunProbe(const std::vector<std::string>& args) {
    ProbeOptions options;
    try {
        options = ParseProbeOptions(args);
    } catch (const ProbeUsageError& error) {
        PrintError(std::string(error.what()) + " (try --help)");
        return kUsage;
    }
    if (options.help) {
        std::cout << ProbeUsage();
        return kDone;
    }
    // ObtainPassword throws ProbeUsageError when no password source exists, which is reported like
    // a bad command line.
    try {
        if (!ObtainPassword(options))
            return kUsage;
    } catch (const ProbeUsageError& error) {
        PrintError(std::string(error.what()) + " (try --help)");
        return kUsage;
    }
    InstallStopHandlers();
    return Probe(options);
}

namespace {

// A static object, so "probe" is registered before main looks up the command.
const CliCommandRegistration registration(
    {"probe", "print the blocking processes of a SQL Server every few seconds", RunProbe});

}  // namespace

}  // namespace quenvar
