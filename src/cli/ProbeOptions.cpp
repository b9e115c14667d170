/*
 * Parses the probe command line into ProbeOptions and supplies its usage text. Flags are read in a
 * single pass. Most values come through a helper that refuses a following argument starting with
 * "--", and a repeated flag keeps its last value. After the pass, the flag combinations are
 * checked and the authentication mode is set. Every rejection is thrown as a ProbeUsageError with
 * a one-line message, and --help skips the checks.
 */
#include "ProbeOptions.h"

#include <charconv>

namespace quenvar {

namespace {

// Seconds, written into the login and query timeouts before any flag is read; no flag changes
// them.
constexpr int kLoginTimeoutSeconds = 15;
constexpr int kQueryTimeoutSeconds = 30;

double ParseInterval(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number. "0.25" passes, while "2s", "0", "-1" and "90000" fail;
    // !(value > 0) also refuses NaN.
    if (ec != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 86400)
        throw ProbeUsageError("--interval needs a number of seconds above 0, not '" + text + "'");
    return value;
}

}  // namespace

const char* ProbeUsage() {
    return "usage: quenvar-monitor probe --server HOST[,PORT] (--login NAME | --windows)\n"
           "                             [--interval SECONDS] [--once] [--driver NAME]\n"
           "\n"
           "Connects to a SQL Server, checks that the login is a sysadmin member and prints the\n"
           "blocked and blocking processes every SECONDS seconds (default 2) until Ctrl+C.\n"
           "\n"
           "  --server HOST[,PORT]  the instance: host name or address, optionally ,port or "
           "\\instance\n"
           "  --login NAME          SQL Server login; its password is taken from the environment\n"
           "                        variable QUENVAR_PASSWORD, or else asked for on the terminal\n"
           "                        without echo\n"
           "  --password PW         the password on the command line, for scripts only: every\n"
           "                        local user can read it in the process list\n"
           "  --windows             Windows authentication (a Kerberos ticket) instead of a login\n"
           "  --interval SECONDS    time between two snapshots\n"
           "  --once                print one snapshot and end\n"
           "  --driver NAME         the ODBC driver (default FreeTDS)\n"
           "\n"
           "Exit status: 0 done, 1 the server could not be reached or queried, 2 bad command "
           "line\n"
           "or no password, 3 the login is not a sysadmin member.\n";
}

ProbeOptions ParseProbeOptions(const std::vector<std::string>& args) {
    ProbeOptions options;
    options.server.ConectionTimeOut = kLoginTimeoutSeconds;
    options.server.ExecutionTimeOut = kQueryTimeoutSeconds;
    bool haveLogin = false, havePassword = false, windows = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Captures i by reference and advances it, so the loop's own ++i then moves past the
        // consumed value.
        auto value = [&]() -> const std::string& {
            // rfind("--", 0) == 0 is a prefix test, so "--server --login x" fails with "--server
            // needs a value".
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                throw ProbeUsageError(flag + " needs a value");
            return args[++i];
        };
        // Only sets the flag; the other arguments are still parsed, and an unknown one still
        // throws.
        if (flag == "--help" || flag == "-h") {
            options.help = true;
        } else if (flag == "--server") {
            options.server.ServerName = value();
        } else if (flag == "--login") {
            options.server.LoginName = value();
            haveLogin = true;
        } else if (flag == "--password") {
            // A password may begin with "--"; take the next argument whatever it is.
            if (i + 1 >= args.size())
                throw ProbeUsageError("--password needs a value");
            // Unlike value(), this accepts an argument that starts with "--".
            options.server.Password = args[++i];
            options.passwordOnCommandLine = true;
            havePassword = true;
        } else if (flag == "--windows") {
            windows = true;
        } else if (flag == "--interval") {
            options.intervalSeconds = ParseInterval(value());
        } else if (flag == "--once") {
            options.once = true;
        } else if (flag == "--driver") {
            options.driver = value();
        } else {
            // Positional arguments are refused here as well.
            throw ProbeUsageError("unknown option '" + flag + "'");
        }
    }
    // Returns before validation, so "--help" alone works without --server.
    if (options.help)
        return options;
    if (options.server.ServerName.empty())
        throw ProbeUsageError("--server is required");
    // The order of these checks decides which message the user sees when several things are wrong.
    if (windows && (haveLogin || havePassword))
        throw ProbeUsageError("--windows cannot be combined with --login or --password");
    if (!windows && !haveLogin)
        throw ProbeUsageError("give --login NAME, or --windows");
    if (havePassword && !haveLogin)
        throw ProbeUsageError("--password needs --login");
    // 0 means Windows authentication and 1 a SQL Server login; ObtainPassword tests for 1.
    options.server.AuthenticationMode = windows ? 0 : 1;
    return options;
}

}  // namespace quenvar
