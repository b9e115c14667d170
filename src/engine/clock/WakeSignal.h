#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quenvar {

// A wake-up call for one sleeping thread. Wake() is remembered until a wait consumes it, so a
// wake that comes just before the sleep still cuts it short. Any thread may call Wake().
class TWakeSignal {
public:
    TWakeSignal() = default;
    TWakeSignal(const TWakeSignal&) = delete;
    TWakeSignal& operator=(const TWakeSignal&) = delete;

    void Wake();

    // Waits in real time until woken or the duration has passed; true when woken (the wake is
    // consumed).
    bool WaitFor(std::chrono::milliseconds duration);

    // Waits until woken or until due() is true; true when woken (the wake is consumed). Whoever
    // changes what due() reads calls Recheck() afterwards.
    template <class Due>
    bool WaitUntil(Due due) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return woken_ || due(); });
        return Consume();
    }

    // Lets a waiter evaluate its condition again without waking it.
    void Recheck();

private:
    bool Consume();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
};

}  // namespace quenvar
