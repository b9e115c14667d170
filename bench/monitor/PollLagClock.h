#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "engine/clock/EngineClock.h"

namespace quenvar {

// The computer's clock, watching the tickers that run on it: for every poll it learns when the
// poll was due (one interval after the start of the ticker's previous poll) and when it
// started, and keeps the difference, the poll start lag.
//
// A ticker reads the clock at the top of each turn, after an interval sleep (possibly one slice
// of it) or after a poll, and polls at once when that reading is due. So a poll started at the
// last such reading before PollEnded, which the listener calls on the ticker thread when the
// poll has ended. Lags are measured on the steady clock, from the third poll of each ticker on.
class PollLagClock : public EngineClock {
public:
    explicit PollLagClock(int intervalSeconds);

    TDateTime Now() const override;
    bool SleepUntil(TDateTime due, TWakeSignal& wake) override;

    // Call on the ticker thread when its poll has ended.
    void PollEnded();

    // Lags in milliseconds, in the order the polls ended; Clear forgets them.
    std::vector<double> Lags() const;
    void Clear();
    // Polls that started without a sleep before them: the previous one took the whole interval.
    int Overruns() const;

private:
    void Record(double lagMilliseconds, bool overrun);

    EngineClock& system_;
    std::chrono::milliseconds interval_;
    mutable std::mutex mutex_;  // guards the two below
    std::vector<double> lags_;
    int overruns_ = 0;
};

}  // namespace quenvar
