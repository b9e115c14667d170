#include "PollLagClock.h"

#include <algorithm>
#include <optional>

namespace quenvar {

namespace {

using Steady = std::chrono::steady_clock;

// What one thread did last; every thread has its own. Only ticker threads call SleepUntil and
// PollEnded, so only their readings ever count.
struct TickerTrace {
    bool turnStarts = true;                  // the next reading is the top of a turn
    bool slept = false;                      // a sleep came before that reading
    std::optional<Steady::time_point> turn;  // the last top-of-turn reading
    bool turnAfterSleep = false;
    std::optional<Steady::time_point> lastStart;  // start of the ticker's previous poll
    int pollsEnded = 0;
};

thread_local TickerTrace trace;

}  // namespace

PollLagClock::PollLagClock(int intervalSeconds)
    : system_(EngineClock::System()),
      interval_(std::chrono::seconds(std::max(1, intervalSeconds))) {}

TDateTime PollLagClock::Now() const {
    if (trace.turnStarts) {
        trace.turn = Steady::now();
        trace.turnAfterSleep = trace.slept;
        trace.turnStarts = false;
        trace.slept = false;
    }
    return system_.Now();
}

bool PollLagClock::SleepUntil(TDateTime due, TWakeSignal& wake) {
    const bool woken = system_.SleepUntil(due, wake);
    trace.turnStarts = true;
    trace.slept = true;
    return woken;
}

void PollLagClock::PollEnded() {
    if (trace.turn && trace.lastStart) {
        const auto lag = *trace.turn - (*trace.lastStart + interval_);
        Record(std::max(0.0, std::chrono::duration<double, std::milli>(lag).count()),
               !trace.turnAfterSleep);
    }
    // The ticker's first reading comes when its thread starts, long before the first poll: the
    // first poll's start is unknown, the second one's is right.
    trace.lastStart = trace.pollsEnded++ > 0 ? trace.turn : std::nullopt;
    trace.turnStarts = true;
    trace.slept = false;
}

void PollLagClock::Record(double lagMilliseconds, bool overrun) {
    std::lock_guard<std::mutex> lock(mutex_);
    lags_.push_back(lagMilliseconds);
    if (overrun)
        ++overruns_;
}

std::vector<double> PollLagClock::Lags() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lags_;
}

void PollLagClock::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lags_.clear();
    overruns_ = 0;
}

int PollLagClock::Overruns() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return overruns_;
}

}  // namespace quenvar
