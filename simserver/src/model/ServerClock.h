#pragma once

#include <cstdint>
#include <optional>

#include "model/SimTime.h"

namespace qsim {

// The simulated server's clock: the local machine's wall clock moved by an offset, or frozen at
// a moment (for deterministic tests). Its UTC offset, for GETUTCDATE, defaults to the machine's.
// Not synchronised: the owner locks.
class ServerClock {
public:
    ServerClock();

    SimTime Now() const;
    SimTime UtcNow() const;

    // The clock runs offsetSeconds ahead of the local clock. A frozen clock jumps to that moment
    // and stays frozen.
    void SetOffsetSeconds(double offsetSeconds);
    void SetUtcOffsetHours(double hours);
    // Stops the clock at moment (default: now); Run lets it go on from where it stands.
    void Freeze(std::optional<SimTime> moment = std::nullopt);
    void Run();
    bool Frozen() const { return frozenAt_.has_value(); }
    // Moves the clock forward (or back) by a number of milliseconds.
    void Advance(int64_t milliseconds);

private:
    SimTime LocalMachineNow() const;

    int64_t offsetMs_ = 0;
    int64_t utcOffsetMs_;
    std::optional<SimTime> frozenAt_;
};

}  // namespace qsim
