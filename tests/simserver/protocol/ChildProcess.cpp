/*
 * Runs an external program with its stdin, stdout and stderr on pipes. RunProcess does everything
 * in one call: it forks, feeds the input without blocking, and collects both outputs with poll
 * until both reach end of stream or the deadline passes. It then kills the child if needed and
 * reaps it. RunningProcess keeps the child's pid and the parent's pipe ends as members, so a test
 * can read stdout line by line, write, signal, and then Wait before calling Stderr. Its destructor
 * kills and reaps the child unless Wait saw it exit.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace qsim::test {

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         std::chrono::seconds timeout) {
    int in[2];
    int out[2];
    int err[2];
    // O_CLOEXEC makes the child's copies of the original pipe ends close on exec; only the dup2
    // copies on 0, 1 and 2 survive, so the child's stdin reaches end of stream once the parent
    // closes its write end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    // If exec fails, the child leaves with 127 through _exit, which skips the stdio buffers and
    // exit handlers it shares with the parent after fork.
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            // execvp takes non-const char pointers; the strings stay alive because argv outlives
            // the call.
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);

    // in[1] was made non-blocking just above, so a large input is written in parts and cannot
    // stall while the child waits for its full stdout pipe to be drained.
    ProcessResult result;
    size_t written = 0;
    int inFd = in[1];
    // With no input, stdin closes at once so the child sees end of stream; a descriptor of -1 is
    // ignored by poll.
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    int outFds[2] = {out[0], err[0]};
    std::string* targets[2] = {&result.output, &result.errors};
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (outFds[0] >= 0 || outFds[1] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // On time-out the child is killed; waitpid below still reaps it, and exitCode becomes -1
        // because it did not exit normally.
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{outFds[0], POLLIN, 0}, {outFds[1], POLLIN, 0}, {inFd, POLLOUT, 0}};
        // An interrupted poll just repeats the loop with a freshly computed remaining time.
        if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        if (fds[2].revents != 0) {
            // A partial write advances written, and the rest goes on a later round; a failed write
            // gives up on the remaining input.
            const ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
            if (n > 0) {
                written += static_cast<size_t>(n);
            }
            if (n < 0 || written == input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            // A read of zero (end of stream) or an error closes that stream, which ends the loop
            // once both are closed.
            const ssize_t n = ::read(outFds[i], buffer, sizeof buffer);
            if (n > 0) {
                targets[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(outFds[i]);
                outFds[i] = -1;
            }
        }
    }
    // Descriptors left open by a time-out or a poll failure are closed here.
    for (const int fd : {inFd, outFds[0], outFds[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace qsim::test

namespace qsim::test {

// Unlike RunProcess, this uses execv, so argv[0] must be a path and is not searched in PATH; with
// stdinFromNull no stdin pipe is made and stdin_ stays -1.
RunningProcess::RunningProcess(const std::vector<std::string>& argv, bool stdinFromNull) {
    int in[2] = {-1, -1};
    int out[2];
    int err[2];
    if ((!stdinFromNull && ::pipe2(in, O_CLOEXEC) != 0) || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        const int inFd = stdinFromNull ? ::open("/dev/null", O_RDONLY) : in[0];
        ::dup2(inFd, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // The parent keeps the write end of stdin and the read ends of stdout and stderr; closing the
    // child's ends lets reads see end of stream when the child exits.
    if (!stdinFromNull) {
        ::close(in[0]);
        stdin_ = in[1];
    }
    ::close(out[1]);
    ::close(err[1]);
    stdout_ = out[0];
    stderr_ = err[0];
}

// exited_ is set only by a successful Wait; otherwise the child is killed and reaped so it does
// not linger as a zombie.
RunningProcess::~RunningProcess() {
    if (!exited_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {stdin_, stdout_, stderr_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// pending_ keeps bytes read past the first newline for later calls, for example a read of "a\nb"
// returns "a" and leaves "b". One deadline covers all the reads, and an empty line cannot be told
// apart from a time-out.
std::string RunningProcess::ReadLine(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{stdout_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        char buffer[1024];
        const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
        if (n <= 0) {
            return {};
        }
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

// A single write, with no retry for a partial count.
void RunningProcess::Write(const std::string& text) {
    [[maybe_unused]] const ssize_t n = ::write(stdin_, text.data(), text.size());
}

void RunningProcess::Signal(int signal) {
    ::kill(pid_, signal);
}

// Waiting checks the child with WNOHANG every 20 ms; on time-out it returns -1 and leaves exited_
// false, so the destructor still kills the child.
int RunningProcess::Wait(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        ::poll(nullptr, 0, 20);
    }
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads to end of stream, so it blocks while the child still holds its stderr open.
std::string RunningProcess::Stderr() {
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(stderr_, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace qsim::test
