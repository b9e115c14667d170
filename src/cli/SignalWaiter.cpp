/*
 * Blocks SIGINT and SIGTERM in the constructing thread, then takes them synchronously with a timed
 * sigtimedwait, so the main loop can poll for them between other work.
 */
#include "SignalWaiter.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

namespace quenvar {

SignalWaiter::SignalWaiter() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

int SignalWaiter::Wait(std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    timespec wait{};
    wait.tv_sec = static_cast<time_t>(seconds.count());
    // The remainder below a second, in nanoseconds: 1500 ms gives 1 s and 500000000 ns.
    wait.tv_nsec = static_cast<long>((timeout - seconds).count() * 1000000);
    for (;;) {
        const int signal = sigtimedwait(&signals_, nullptr, &wait);
        if (signal > 0)
            return signal;
        // EINTR: another signal interrupted the wait; a short wait more does no harm.
        if (errno != EINTR)
            return 0;
    }
}

}  // namespace quenvar
