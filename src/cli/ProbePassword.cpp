#include "ProbePassword.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "ProbeOptions.h"

namespace quenvar {

namespace {

volatile sig_atomic_t promptInterrupted = 0;

extern "C" void InterruptPrompt(int) {
    promptInterrupted = 1;
}

// While it lives, the terminal does not echo what is typed, and Ctrl+C or a termination signal
// ends the prompt instead of the program, so the terminal always gets its echo back.
class HiddenInput {
public:
    explicit HiddenInput(int fd) : fd_(fd) {
        struct sigaction action {};
        action.sa_handler = InterruptPrompt;
        sigemptyset(&action.sa_mask);  // no SA_RESTART: a signal ends the waiting read
        for (size_t i = 0; i < kSignals; ++i)
            sigaction(kSignal[i], &action, &previous_[i]);
        promptInterrupted = 0;
        if (tcgetattr(fd_, &saved_) == 0) {
            termios hidden = saved_;
            hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            hidden.c_lflag |= ECHONL;
            restore_ = tcsetattr(fd_, TCSAFLUSH, &hidden) == 0;
        }
    }

    ~HiddenInput() {
        if (restore_)
            tcsetattr(fd_, TCSAFLUSH, &saved_);
        for (size_t i = 0; i < kSignals; ++i)
            sigaction(kSignal[i], &previous_[i], nullptr);
    }

    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    static constexpr size_t kSignals = 3;
    static constexpr int kSignal[kSignals] = {SIGINT, SIGTERM, SIGHUP};

    int fd_;
    termios saved_{};
    bool restore_ = false;
    struct sigaction previous_[kSignals] {};
};

// One line from fd without its line break; nullopt at the end of input or on a signal.
std::optional<std::string> ReadLine(int fd) {
    std::string line;
    for (;;) {
        char c = 0;
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR && !promptInterrupted)
            continue;
        if (n <= 0)
            return std::nullopt;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
}

std::optional<std::string> AskOnTerminal(const std::string& prompt) {
    std::optional<std::string> password;
    {
        HiddenInput hidden(STDIN_FILENO);
        std::cerr << prompt << std::flush;
        password = ReadLine(STDIN_FILENO);
    }
    if (!password)
        std::cerr << std::endl;
    return password;
}

}  // namespace

std::optional<std::string> ReadProbePassword(const std::string& prompt) {
    if (const char* fromEnvironment = std::getenv(kProbePasswordVariable))
        return std::string(fromEnvironment);
    if (!isatty(STDIN_FILENO))
        throw ProbeUsageError(std::string("no password: set ") + kProbePasswordVariable +
                              ", or run on a terminal to be asked for it");
    return AskOnTerminal(prompt);
}

}  // namespace quenvar
