/*
 * Supplies the system clock and builds SleepFor on SleepUntil, so a clock only has to implement
 * Now and SleepUntil.
 */
#include "engine/clock/EngineClock.h"

#include <cmath>

#include "engine/clock/WakeSignal.h"

namespace quenvar {

namespace {

class SystemClock : public EngineClock {
public:
    TDateTime Now() const override { return NowLocal(); }
    bool SleepUntil(TDateTime due, TWakeSignal& wake) override {
        const double seconds = SecondsDiff(due, Now());
        const auto duration = std::chrono::milliseconds(
            seconds > 0 ? static_cast<long long>(std::ceil(seconds * 1000.0)) : 0);
        return wake.WaitFor(duration);
    }
};

}  // namespace

bool EngineClock::SleepFor(std::chrono::milliseconds duration, TWakeSignal& wake) {
    return SleepUntil(IncSeconds(Now(), static_cast<double>(duration.count()) / 1000.0), wake);
}

EngineClock& EngineClock::System() {
    static SystemClock clock;
    return clock;
}

}  // namespace quenvar
