// quenvar-simserver: the SQL Server simulator as a program (see simserver/README.md).

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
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

constexpr const char* kUsage =
    "Usage: quenvar-simserver [options]\n"
    "A SQL Server simulator for Quenvar's tests and demo (TDS 7.2-7.4 on loopback).\n"
    "\n"
    "  --listen 127.0.0.1:PORT   TDS port (0 = any free port; default 127.0.0.1:0)\n"
    "  --control 127.0.0.1:PORT  also accept control commands on this TCP port\n"
    "  --scenario FILE           load a scenario (JSON) before serving\n"
    "  --demo                    run the built-in demo scenario\n"
    "  --help                    show this help\n"
    "\n"
    "The first line on stdout is \"listening on 127.0.0.1:<port>\", then with --control\n"
    "\"control on 127.0.0.1:<port>\". Lines on stdin are control commands; each reply is one\n"
    "line on stdout. SIGINT or SIGTERM stop the simulator.\n";

struct Endpoint {
    std::string host;
    uint16_t port = 0;
};

struct Options {
    Endpoint listen{"127.0.0.1", 0};
    std::optional<Endpoint> control;
    std::optional<std::string> scenario;
    bool demo = false;
    bool help = false;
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
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string::npos || std::stoul(port) > 65535) {
        throw UsageError(flag + " '" + text + "': bad port number");
    }
    endpoint.port = static_cast<uint16_t>(std::stoul(port));
    return endpoint;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        std::optional<std::string> inlineValue;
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
        } else if (flag == "--demo" && !inlineValue) {
            options.demo = true;
        } else if ((flag == "--help" || flag == "-h") && !inlineValue) {
            options.help = true;
        } else {
            throw UsageError("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    return options;
}

std::string ReadFile(const std::string& path) {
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
    std::string pending;
    for (;;) {
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;  // EINTR
        }
        if (fds[0].revents != 0) {
            return;
        }
        if (fds[1].revents == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            stdinOpen = false;
            continue;
        }
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (!line.empty()) {
                std::cout << server.Command(line) << std::endl;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "quenvar-simserver: " << e.what() << " (see --help)\n";
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }

    // Signals are taken from a signalfd; block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    if (signalFd < 0) {
        std::cerr << "quenvar-simserver: signalfd failed\n";
        return 1;
    }

    try {
        qsim::SimServer server;
        if (options.scenario) {
            server.LoadScenario(ReadFile(*options.scenario));
        }
        if (options.demo) {
            server.StartDemo();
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
        RunUntilSignalled(server, signalFd);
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
