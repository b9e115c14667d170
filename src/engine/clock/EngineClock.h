#pragma once

#include <chrono>

#include "platform/DateTime.h"

namespace quenvar {

class TWakeSignal;

// The local clock the monitoring engine reads and sleeps by: first-seen times, durations, the
// ticker's interval, LastPoll and the purge schedule. The server's own clock comes from the
// server. The real clock is EngineClock::System(); tests use TManualClock to move time on at will.
// Every member may be called from any thread.
class EngineClock {
public:
    virtual ~EngineClock() = default;

    // The local date-time now.
    virtual TDateTime Now() const = 0;

    // Sleeps until this clock reads due or later, or until wake is woken; true when woken.
    virtual bool SleepUntil(TDateTime due, TWakeSignal& wake) = 0;

    // Sleeps until duration has passed on this clock, or until wake is woken; true when woken.
    bool SleepFor(std::chrono::milliseconds duration, TWakeSignal& wake);

    // The computer's clock.
    static EngineClock& System();
};

}  // namespace quenvar
