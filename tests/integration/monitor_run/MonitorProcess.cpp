/*
 * Starts quenvar-monitor with posix_spawn, its stdout and stderr each wired to a pipe, and
 * collects the output by polling both read ends. ReadSome is the single reading step;
 * WaitForOutput and WaitForExit loop over it in 200 ms waits until a condition holds, both streams
 * end or a deadline passes. pid_ becomes -1 once the child is reaped or failed to start, after
 * which Signal and the destructor leave it alone.
 */
#include "MonitorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

// The child is spawned with the test's own environment, including anything a TempProfile set.
extern char** environ;

namespace quenvar::test {

namespace {

using Clock = std::chrono::steady_clock;

// Appends what the descriptor has; false at its end.
bool Drain(int fd, std::string& into) {
    // Makes one read per call, so large output is gathered over several polls. A read of 0 (end of
    // stream) or an error returns false.
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof(buffer));
    if (n <= 0)
        return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
}

}  // namespace

MonitorProcess::MonitorProcess(std::vector<std::string> args) {
    // The binary path becomes argv[0]. argv points into args, which stays alive until posix_spawn
    // returns.
    args.insert(args.begin(), QUENVAR_MONITOR_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of the child; the dup2 copies onto 1 and 2 do not carry
    // the flag, so the child keeps only those.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " QUENVAR_MONITOR_PATH);
    }
}

MonitorProcess::~MonitorProcess() {
    // A child still running is killed and reaped, so no process outlives the object.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(outFd_);
    ::close(errFd_);
}

// poll skips entries whose descriptor is negative, so a stream that has already ended is simply
// not watched. A timeout returns true so callers keep waiting. POLLHUP is included so a hung-up
// pipe is read once more, Drain sees the end, and that descriptor is closed and set to -1.
bool MonitorProcess::ReadSome(std::chrono::milliseconds wait) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    const int open = (outFd_ >= 0) + (errFd_ >= 0);
    if (open == 0)
        return false;
    if (::poll(fds, 2, static_cast<int>(wait.count())) <= 0)
        return true;
    if ((fds[0].revents & (POLLIN | POLLHUP)) && !Drain(outFd_, out_)) {
        ::close(outFd_);
        outFd_ = -1;
    }
    if ((fds[1].revents & (POLLIN | POLLHUP)) && !Drain(errFd_, err_)) {
        ::close(errFd_);
        errFd_ = -1;
    }
    return outFd_ >= 0 || errFd_ >= 0;
}

bool MonitorProcess::WaitForOutput(const std::function<bool(const std::string&)>& done,
                                   std::chrono::seconds timeout) {
    // done is tested before any read, so an already satisfied condition returns at once. At the
    // deadline or when output ends, done decides the result one last time.
    const auto deadline = Clock::now() + timeout;
    while (!done(out_)) {
        if (Clock::now() >= deadline || !ReadSome(std::chrono::milliseconds(200)))
            return done(out_);
    }
    return true;
}

void MonitorProcess::Signal(int signal) {
    if (pid_ > 0)
        ::kill(pid_, signal);
}

std::optional<int> MonitorProcess::WaitForExit(std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // First drains output until both streams end or the deadline passes, then polls waitpid every
    // 50 ms. For example, a child killed by SIGKILL reports 128 + 9 = 137.
    while (Clock::now() < deadline && ReadSome(std::chrono::milliseconds(200))) {
    }
    while (pid_ > 0) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() >= deadline)
            return std::nullopt;
        ::usleep(50000);
    }
    return std::nullopt;
}

FinishedRun RunMonitorToEnd(std::vector<std::string> args, std::chrono::seconds timeout) {
    // If the run overruns timeout, exitStatus stays empty and the destructor kills the process.
    MonitorProcess process(std::move(args));
    FinishedRun run;
    run.exitStatus = process.WaitForExit(timeout);
    run.out = process.Out();
    run.err = process.Err();
    return run;
}

}  // namespace quenvar::test
