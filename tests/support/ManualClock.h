#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

#include "engine/clock/EngineClock.h"

namespace quenvar {

// A clock whose time only moves when Advance or Set is called: sleepers wake when the time passes
// their deadline (or when woken). Lets tests of intervals, alert durations and day boundaries run
// in milliseconds.
class TManualClock : public EngineClock {
public:
    explicit TManualClock(TDateTime start);

    TDateTime Now() const override;
    bool SleepUntil(TDateTime due, TWakeSignal& wake) override;

    // Moves the time on by seconds (fractional) and lets every sleeper check its deadline.
    void Advance(double seconds);
    void Set(TDateTime now);

    // Number of threads sleeping on this clock right now.
    int Sleepers() const;
    // Number of sleeps begun on this clock so far.
    int64_t SleepsBegun() const;
    // Waits in real time until at least count sleeps have begun on this clock and some thread
    // sleeps on it; false on time-out. With SleepsBegun, tells a test that a thread that was woken
    // has come round to sleeping again.
    bool WaitForSleeps(int64_t count,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
    void NotifySleepers();

    std::atomic<TDateTime> now_;
    mutable std::mutex mutex_;  // guards sleepers_
    mutable std::condition_variable sleepersChanged_;
    std::multiset<TWakeSignal*> sleepers_;
    int64_t sleepsBegun_ = 0;
};

}  // namespace quenvar
