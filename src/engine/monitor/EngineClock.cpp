/*
 * Supplies the process-wide clock. Now reads local time, and SleepFor waits on the wake signal and
 * returns what its WaitFor returns.
 */
#include "engine/monitor/EngineClock.h"

#include "engine/monitor/WakeSignal.h"

namespace quenvar {

namespace {

class SystemClock : public EngineClock {
public:
    TDateTime Now() const override { return NowLocal(); }
    bool SleepFor(std::chrono::milliseconds duration, TWakeSignal& wake) override {
        return wake.WaitFor(duration);
    }
};

}  // namespace

EngineClock& EngineClock::System() {
    static SystemClock clock;
    return clock;
}

}  // namespace quenvar
