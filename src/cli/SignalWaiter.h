#pragma once

#include <signal.h>

#include <chrono>

namespace quenvar {

// Takes SIGINT and SIGTERM out of asynchronous delivery so that the main loop can wait for them
// with a time-out. The signals are blocked in the constructing thread and in every thread it
// starts afterwards, so create this before any other thread. They stay blocked after the object
// is gone: a signal that arrives while the program is ending in order must not kill it halfway.
class SignalWaiter {
public:
    SignalWaiter();
    SignalWaiter(const SignalWaiter&) = delete;
    SignalWaiter& operator=(const SignalWaiter&) = delete;

    // Waits up to timeout for SIGINT or SIGTERM; returns the signal number, or 0 when none came.
    int Wait(std::chrono::milliseconds timeout);

private:
    sigset_t signals_;
};

}  // namespace quenvar
