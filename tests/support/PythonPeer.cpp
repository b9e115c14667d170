/*
 * Runs a peer script as a child of /usr/bin/python3 and reads its port from the first line the
 * script prints. The constructor's Start builds the pipes and spawns the child. The write end of
 * the child's standard input stays open in stdinFd_ for the object's life. Stop, run by the
 * destructor or by a failing constructor, closes that end, sends SIGTERM and reaps the child.
 */
#include "PythonPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace quenvar::test {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Reads the first line the peer prints (its port); empty when it exits first.
std::string ReadFirstLine(int fd) {
    std::string line;
    char c;
    for (;;) {
        ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            return line;
        line += c;
    }
}

}  // namespace

PythonPeer::PythonPeer(const std::string& script, const std::vector<std::string>& arguments) {
    try {
        // The destructor does not run when a constructor throws, so Stop releases whatever Start
        // had set up before it failed.
        Start(script, arguments);
    } catch (...) {
        Stop();
        throw;
    }
}

PythonPeer::~PythonPeer() {
    Stop();
}

void PythonPeer::Start(const std::string& script, const std::vector<std::string>& arguments) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // The first pipe's ends are closed here because stdinFd_ is not yet set, so Stop would not
    // close them.
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    // O_CLOEXEC keeps the other pipe ends out of the child; dup2 gives its standard input and
    // output copies without that flag.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);

    std::vector<std::string> commandLine = {kPython, "-u", script};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : commandLine)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int rc = ::posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    stdinFd_ = input[1];
    if (rc != 0) {
        pid_ = -1;
        ::close(output[0]);
        throw std::runtime_error(std::string("Cannot start ") + kPython);
    }
    std::string line = ReadFirstLine(output[0]);
    ::close(output[0]);
    // A line that is not a number, or an empty one, gives 0 and the throw below; the constructor's
    // catch then stops the child.
    port_ = std::atoi(line.c_str());
    if (port_ <= 0)
        throw std::runtime_error("The peer " + script + " did not start: " + line);
}

void PythonPeer::Stop() {
    if (stdinFd_ >= 0)
        ::close(stdinFd_);
    stdinFd_ = -1;
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Retries only while interrupted, so the child is reaped before pid_ is cleared.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

}  // namespace quenvar::test
