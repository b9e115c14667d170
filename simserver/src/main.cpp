// quenvar-simserver: the SQL Server simulator as a program (see simserver/README.md).

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "net/ControlPort.h"
#include "simserver/SimServer.h"

namespace {

// Printed on stdout for --help; it lists the three startup lines in the order main prints them.
constexpr const char* kUsage =
    "Usage: quenvar-simserver [options]\n"
    "A SQL Server simulator for Quenvar's tests and demo (TDS 7.2-7.4 on loopback).\n"
    "\n"
    "  --listen 127.0.0.1:PORT   TDS port (0 = any free port; default 127.0.0.1:0)\n"
    "  --control 127.0.0.1:PORT  also accept control commands on this TCP port\n"
    "  --scenario FILE           load a scenario (JSON) before serving\n"
    "  --demo                    run the built-in demo scenario\n"
    "  --login-timeout SECONDS   close connections not logged in by then (default 60;\n"
    "                            0 = never)\n"
    "  --tls-cert FILE           offer TLS with this certificate (PEM; needs --tls-key)\n"
    "  --tls-key FILE            the certificate's private key (PEM)\n"
    "  --encryption MODE         optional (default with a certificate: clients that ask get\n"
    "                            TLS, the others an encrypted login) or required (every\n"
    "                            connection encrypted)\n"
    "  --browser-port PORT       answer SQL Server Browser requests on UDP 127.0.0.1:PORT\n"
    "                            (0 = any free port)\n"
    "  --instance NAME           the instance name the Browser gives (default MSSQLSERVER)\n"
    "  --help                    show this help\n"
    "\n"
    "The first line on stdout is \"listening on 127.0.0.1:<port>\", then with --control\n"
    "\"control on 127.0.0.1:<port>\", then with --browser-port \"browser on 127.0.0.1:<port>\".\n"
    "Lines on stdin are control commands; each reply is one line on stdout. SIGINT or SIGTERM\n"
    "stop the simulator.\n";

struct Endpoint {
    std::string host;
    uint16_t port = 0;
};

// An empty optional means the flag was not given; main then keeps the simulator's own default.
struct Options {
    Endpoint listen{"127.0.0.1", 0};
    std::optional<Endpoint> control;
    std::optional<std::string> scenario;
    bool demo = false;
    bool help = false;
    std::optional<double> loginTimeoutSeconds;
    std::optional<std::string> tlsCertificate;
    std::optional<std::string> tlsKey;
    std::optional<qsim::Encryption> encryption;
    std::optional<uint16_t> browserPort;
    std::string instance = "MSSQLSERVER";
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Endpoint ParseEndpoint(const std::string& flag, const std::string& text) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        throw UsageError(flag + " needs 127.0.0.1:PORT, got '" + text + "'");
    }
    Endpoint endpoint{text.substr(0, colon), 0};
    if (endpoint.host != "127.0.0.1") {
        throw UsageError(flag + " '" + text + "': the simulator listens on 127.0.0.1 only");
    }
    const std::string port = text.substr(colon + 1);
    // The length and digit checks come first, so stoul sees at most five digits and never throws;
    // "70000" passes them and then fails the 65535 bound.
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoul(port) > 65535) {
        throw UsageError(flag + " '" + text + "': bad port number");
    }
    endpoint.port = static_cast<uint16_t>(std::stoul(port));
    return endpoint;
}

// The same port rules as ParseEndpoint, for a bare port with no host.
uint16_t ParsePort(const std::string& flag, const std::string& port) {
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoul(port) > 65535) {
        throw UsageError(flag + " '" + port + "': bad port number");
    }
    return static_cast<uint16_t>(std::stoul(port));
}

double ParseSeconds(const std::string& flag, const std::string& text) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // strtod must use up the whole text, and !(seconds >= 0) also refuses NaN: "1.5" passes, while
    // "1.5s", "-1" and "nan" fail.
    if (text.empty() || end != text.c_str() + text.size() || !(seconds >= 0) ||
        seconds > 86400) {
        throw UsageError(flag + " '" + text + "': seconds from 0 to 86400");
    }
    return seconds;
}

// Accepts both "--flag=value" and "--flag value"; a repeated flag overwrites its earlier value.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        std::optional<std::string> inlineValue;
        // Only arguments starting with "--" are split at '=', so "-h=x" stays whole and falls
        // through as an unknown option.
        if (const size_t eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag.resize(eq);
        }
        auto value = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= argc) {
                throw UsageError(flag + " needs a value");
            }
            return argv[++i];
        };
        if (flag == "--listen") {
            options.listen = ParseEndpoint(flag, value());
        } else if (flag == "--control") {
            options.control = ParseEndpoint(flag, value());
        } else if (flag == "--scenario") {
            options.scenario = value();
        } else if (flag == "--login-timeout") {
            options.loginTimeoutSeconds = ParseSeconds(flag, value());
        } else if (flag == "--tls-cert") {
            options.tlsCertificate = value();
        } else if (flag == "--tls-key") {
            options.tlsKey = value();
        } else if (flag == "--encryption") {
            std::string mode = value();
            // Lowercased first, so "Required" is accepted as well.
            for (char& c : mode) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            if (mode == "optional") {
                options.encryption = qsim::Encryption::Optional;
            } else if (mode == "required") {
                options.encryption = qsim::Encryption::Required;
            } else {
                throw UsageError("--encryption takes optional or required, not '" + mode + "'");
            }
        } else if (flag == "--browser-port") {
            options.browserPort = ParsePort(flag, value());
        } else if (flag == "--instance") {
            options.instance = value();
            if (options.instance.empty() || options.instance.size() > 16) {
                throw UsageError("--instance needs a name of 1 to 16 characters");
            }
        } else if (flag == "--demo" && !inlineValue) {
            options.demo = true;
        } else if ((flag == "--help" || flag == "-h") && !inlineValue) {
            options.help = true;
        } else {
            // The message quotes the argument as given, including any "=value".
            throw UsageError("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    // These cross-checks run after the loop, so the order of the flags does not matter.
    if (options.tlsCertificate.has_value() != options.tlsKey.has_value()) {
        throw UsageError("--tls-cert and --tls-key go together");
    }
    if (options.encryption && !options.tlsCertificate) {
        throw UsageError("--encryption needs --tls-cert and --tls-key");
    }
    return options;
}

std::string ReadFile(const std::string& path) {
    // Read in binary mode and whole, so the scenario text is passed on byte for byte.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read scenario file '" + path + "'");
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Serves stdin commands until SIGINT or SIGTERM. End of input on stdin only stops reading it:
// started in the background, stdin is often /dev/null.
void RunUntilSignalled(qsim::SimServer& server, int signalFd) {
    bool stdinOpen = true;
    // Holds a line that has arrived only in part until its newline is read.
    std::string pending;
    for (;;) {
        // poll ignores an entry whose fd is -1, so after stdin closes only a signal can wake this
        // call.
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;  // EINTR
        }
        // Checked before stdin, so a signal wins even while commands are waiting.
        if (fds[0].revents != 0) {
            return;
        }
        if (fds[1].revents == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input (0) and a read error both stop reading stdin only; the simulator keeps
        // serving until a signal arrives.
        if (n <= 0) {
            stdinOpen = false;
            continue;
        }
        pending.append(buffer, static_cast<size_t>(n));
        // Only complete lines are run, each with one trailing CR stripped, and empty lines are
        // skipped. Example: "a\r\nb" runs "a" and keeps "b" pending.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                // endl flushes, so a parent reading stdout gets each reply at once.
                std::cout << server.Command(line) << std::endl;
            }
        }
    }
}

}  // namespace

// Exit status is 2 for a usage error, 1 for a failure at startup or while serving, and 0 after a
// signal.
int main(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "quenvar-simserver: " << e.what() << " (see --help)\n";
        return 2;
    }
    // Help is checked only after parsing, so "--help" together with a bad option still exits with
    // 2.
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }

    // Signals are taken from a signalfd; block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask is set here, before SimServer starts any thread, so every thread inherits it and
    // SIGINT and SIGTERM stay pending for the signalfd instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Ignored so that a write to a closed socket returns an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::cerr << "quenvar-simserver: signalfd failed\n";
        return 1;
    }

    try {
        qsim::SimServer server;
        // The scenario is loaded before the demo starts when both are given.
        if (options.scenario) {
            server.LoadScenario(ReadFile(*options.scenario));
        }
        if (options.demo) {
            server.StartDemo();
        }
        // Rounded to the nearest millisecond: 1.5 s gives 1500 ms, and 0.0004 s gives 0.9,
        // truncated to 0, which means no limit.
        if (options.loginTimeoutSeconds) {
            server.SetLoginTimeout(std::chrono::milliseconds(
                static_cast<int64_t>(*options.loginTimeoutSeconds * 1000.0 + 0.5)));
        }
        // Settings are made before Start because they apply only to connections accepted
        // afterwards.
        if (options.tlsCertificate) {
            server.SetTls(*options.tlsCertificate, *options.tlsKey,
                          options.encryption.value_or(qsim::Encryption::Optional));
        }
        const uint16_t port = server.Start(options.listen.host, options.listen.port);
        std::cout << "listening on 127.0.0.1:" << port << std::endl;
        std::unique_ptr<qsim::ControlPort> control;
        if (options.control) {
            control = std::make_unique<qsim::ControlPort>(
                options.control->host, options.control->port,
                [&server](const std::string& line) { return server.Command(line); });
            std::cout << "control on 127.0.0.1:" << control->Port() << std::endl;
        }
        if (options.browserPort) {
            // StartBrowser throws unless Start has run, so it comes after it.
            const uint16_t browser = server.StartBrowser(*options.browserPort, options.instance);
            std::cout << "browser on 127.0.0.1:" << browser << std::endl;
        }
        RunUntilSignalled(server, signalFd);
        // The control port is closed before Stop, so no command reaches the server while it is
        // shutting down.
        control.reset();
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "quenvar-simserver: " << e.what() << '\n';
        ::close(signalFd);
        return 1;
    }
    ::close(signalFd);
    return 0;
}
