#include "engine/clock/WakeSignal.h"

namespace quenvar {

void TWakeSignal::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

bool TWakeSignal::WaitFor(std::chrono::milliseconds duration) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, duration, [&] { return woken_; });
    return Consume();
}

void TWakeSignal::Recheck() {
    // Taking the lock orders this call after a waiter's check of its condition.
    { std::lock_guard<std::mutex> lock(mutex_); }
    changed_.notify_all();
}

bool TWakeSignal::Consume() {
    const bool woken = woken_;
    woken_ = false;
    return woken;
}

}  // namespace quenvar
