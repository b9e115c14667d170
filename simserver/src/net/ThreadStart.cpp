/*
 * Creates connection threads through one function so tests can make the next few starts throw
 * EAGAIN, as a system out of threads would.
 */
#include "net/ThreadStart.h"

#include <atomic>
#include <cerrno>
#include <system_error>

namespace qsim {
namespace {

std::atomic<int> failingStarts{0};

}  // namespace

std::thread StartThread(std::function<void()> body) {
    for (int left = failingStarts.load(); left > 0;) {
        // A failed compare-exchange reloads left, so each injected failure is taken by exactly one
        // caller.
        if (failingStarts.compare_exchange_weak(left, left - 1)) {
            throw std::system_error(EAGAIN, std::generic_category(),
                                    "cannot start a thread (injected)");
        }
    }
    return std::thread(std::move(body));
}

namespace test_hooks {

void FailThreadStarts(int count) {
    failingStarts = count;
}

}  // namespace test_hooks
}  // namespace qsim
