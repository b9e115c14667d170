/*
 * Forks a child that starts count demo simulators, reports each one's port through one pipe, then
 * serves until the other pipe reaches end of file. The constructor reads the ports in order and
 * throws unless all count arrive. The destructor closes the stop end and waits for the child to
 * exit.
 */
#include "support/SimulatorChild.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <stdexcept>

#include "simserver/SimServer.h"

namespace quenvar {

SimulatorChild::SimulatorChild(int count) {
    int portsPipe[2], stopPipe[2];
    // O_CLOEXEC keeps these descriptors from passing into any program started with exec.
    if (::pipe2(portsPipe, O_CLOEXEC) != 0 || ::pipe2(stopPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::close(portsPipe[0]);
        ::close(stopPipe[1]);
        // Serve ends in _exit, so the child never runs the parent's code below.
        Serve(count, portsPipe[1], stopPipe[0]);
    }
    ::close(portsPipe[1]);
    ::close(stopPipe[0]);
    stopFd_ = stopPipe[1];
    for (int i = 0; i < count; ++i) {
        uint16_t port = 0;
        // A short read, or end of file when the child dies early, leaves ports_ short, and the
        // check below then throws.
        if (::read(portsPipe[0], &port, sizeof(port)) != sizeof(port) || port == 0)
            break;
        ports_.push_back(port);
    }
    ::close(portsPipe[0]);
    if (static_cast<int>(ports_.size()) != count)
        throw std::runtime_error("the simulators did not start");
}

SimulatorChild::~SimulatorChild() {
    ::close(stopFd_);
    if (pid_ > 0)
        ::waitpid(pid_, nullptr, 0);
}

void SimulatorChild::Serve(int count, int portsFd, int stopFd) {
    try {
        std::vector<std::unique_ptr<qsim::SimServer>> servers;
        for (int i = 0; i < count; ++i) {
            servers.push_back(std::make_unique<qsim::SimServer>());
            // Port 0 lets the system choose a free port; the port returned is the one passed to
            // the parent.
            const uint16_t port = servers.back()->Start("127.0.0.1", 0);
            servers.back()->StartDemo();
            if (::write(portsFd, &port, sizeof(port)) != sizeof(port))
                ::_exit(1);
        }
        ::close(portsFd);
        char byte;
        // Returns 0 once every write end is closed, which happens when the parent's destructor
        // runs or the parent exits.
        while (::read(stopFd, &byte, 1) > 0) {
        }
        // The servers are destroyed explicitly because _exit skips destructors.
        servers.clear();
    } catch (const std::exception&) {
        ::_exit(1);
    }
    ::_exit(0);
}

}  // namespace quenvar
