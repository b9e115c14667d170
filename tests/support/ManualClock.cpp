/*
 * Implements a clock whose time moves only on Advance or Set, and each of these tells every
 * registered wake signal to recheck its deadline. SleepUntil keeps the signal registered under
 * mutex_ for the length of the wait and counts the sleep. sleepersChanged_ lets WaitForSleeps see
 * sleeps begin and end.
 */
#include "ManualClock.h"

#include "engine/clock/WakeSignal.h"

namespace quenvar {

TManualClock::TManualClock(TDateTime start) : now_(start) {}

TDateTime TManualClock::Now() const {
    return now_.load();
}

bool TManualClock::SleepUntil(TDateTime due, TWakeSignal& wake) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A multiset, so the same signal may sleep twice; erase(find) below takes out just one
        // entry.
        sleepers_.insert(&wake);
        ++sleepsBegun_;
    }
    // Wakes WaitForSleeps, which waits for this count and a non-empty set.
    sleepersChanged_.notify_all();
    // The predicate rereads the time on each Recheck, so an Advance or Set past due ends the wait.
    // The result of WaitUntil is passed back as is.
    const bool woken = wake.WaitUntil([&] { return SecondsDiff(now_.load(), due) >= 0; });
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sleepers_.erase(sleepers_.find(&wake));
    }
    sleepersChanged_.notify_all();
    return woken;
}

void TManualClock::Advance(double seconds) {
    now_.store(IncSeconds(now_.load(), seconds));
    NotifySleepers();
}

void TManualClock::Set(TDateTime now) {
    now_.store(now);
    NotifySleepers();
}

int TManualClock::Sleepers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(sleepers_.size());
}

int64_t TManualClock::SleepsBegun() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleepsBegun_;
}

bool TManualClock::WaitForSleeps(int64_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return sleepersChanged_.wait_for(lock, timeout,
                                     [&] { return sleepsBegun_ >= count && !sleepers_.empty(); });
}

void TManualClock::NotifySleepers() {
    // Sleepers leave the set only under mutex_, so each signal is alive while it is told.
    std::lock_guard<std::mutex> lock(mutex_);
    for (TWakeSignal* sleeper : sleepers_)
        sleeper->Recheck();
}

}  // namespace quenvar
