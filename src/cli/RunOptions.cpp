/*
 * Parses the arguments after "run" into RunOptions and supplies the usage text. Flags are read in
 * order, and a flag that takes a value consumes the next argument. A bad, unknown or value-less
 * flag raises RunUsageError with a one-line message. One check that involves two flags runs after
 * the loop, once every flag has been seen.
 */
#include "RunOptions.h"

#include <charconv>

namespace quenvar {

namespace {

// The upper bound for every seconds value: one day.
constexpr int kMaxSeconds = 86400;

int ParseSeconds(const std::string& flag, const std::string& text, int minimum) {
    int value = 0;
    // from_chars uses no locale and accepts no leading spaces or plus sign; trailing text leaves
    // end short of the string's end, so "30s" stops at 's' and is rejected, and a number too large
    // for int sets ec.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < minimum ||
        value > kMaxSeconds)
        throw RunUsageError(flag + " needs a whole number of seconds from " +
                            std::to_string(minimum) + " to " + std::to_string(kMaxSeconds) +
                            ", not '" + text + "'");
    return value;
}

}  // namespace

const char* RunUsage() {
    return R"(usage: quenvar-monitor run [--demo [--alert-seconds N]] [--reconnect SECONDS]
                           [--driver NAME]

The monitor without windows. It loads the server list and the options of the desktop program,
connects every server that needs no password, monitors each one that is ready, and writes the
same history files, alerts, mails and error log. It prints one line per finished poll and one
per change of a server's state. Ctrl+C (or SIGTERM) waits for the polls in progress, saves the
server list and ends; a second Ctrl+C ends at once.

  --demo               start a simulated SQL Server with lively blocking and monitor it, in a
                       profile folder of its own (never the user's files)
  --alert-seconds N    with --demo: alert on a block that lasts N seconds (default 30)
  --reconnect SECONDS  connect a failed server again after SECONDS (default: never)
  --driver NAME        the ODBC driver (default FreeTDS)

Exit status: 0 stopped by Ctrl+C or SIGTERM; 1 could not start (another copy runs against this
profile, the server list cannot be read, no server registered) or ended at once by a second
signal; 2 bad command line.
)";
}

RunOptions ParseRunOptions(const std::vector<std::string>& args) {
    RunOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto value = [&]() -> const std::string& {
            // A following argument that starts with "--" is taken as the next flag, not as a
            // value, so "--driver --demo" is an error rather than a driver named "--demo".
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                throw RunUsageError(flag + " needs a value");
            // Advances the loop index past the consumed value, so the loop does not read it again
            // as a flag.
            return args[++i];
        };
        if (flag == "--help" || flag == "-h")
            options.help = true;
        else if (flag == "--demo")
            options.demo = true;
        else if (flag == "--alert-seconds")
            options.alertSeconds = ParseSeconds(flag, value(), 1);
        else if (flag == "--reconnect")
            options.reconnectSeconds = ParseSeconds(flag, value(), 0);
        else if (flag == "--driver")
            options.driver = value();
        else
            throw RunUsageError("unknown option '" + flag + "'");
    }
    // Checked after the loop so flag order does not matter: "--alert-seconds 5 --demo" passes.
    // With --help the check is skipped, so the help text still shows.
    if (options.alertSeconds && !options.demo && !options.help)
        throw RunUsageError("--alert-seconds works only with --demo");
    return options;
}

}  // namespace quenvar
