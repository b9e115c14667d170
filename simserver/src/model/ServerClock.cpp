/*
 * Keeps simulated time as milliseconds counted from 1900 in local time. Now is the machine's local
 * wall time plus offsetMs_, or frozenAt_ while frozen, and UtcNow subtracts utcOffsetMs_. Freeze
 * and Run convert between the two forms so time continues without a jump.
 */
#include "model/ServerClock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace qsim {
namespace {

// Seconds between 1900-01-01 and the Unix epoch.
constexpr int64_t kUnixEpochSince1900 = 2208988800;

int64_t MachineUtcOffsetSeconds(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    // tm_gmtoff is seconds east of UTC at that instant, so any daylight-saving shift at that
    // moment is included.
    return local.tm_gmtoff;
}

}  // namespace

ServerClock::ServerClock()
    : utcOffsetMs_(MachineUtcOffsetSeconds(std::time(nullptr)) * kMillisecondsPerSecond) {}

SimTime ServerClock::LocalMachineNow() const {
    using namespace std::chrono;
    const auto unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t gmtoff = MachineUtcOffsetSeconds(static_cast<std::time_t>(unixMs / 1000));
    // Unix milliseconds moved to the 1900 origin and to local time: a gmtoff of 3600 adds
    // 3,600,000 ms on top of the epoch shift.
    return unixMs + (kUnixEpochSince1900 + gmtoff) * kMillisecondsPerSecond;
}

SimTime ServerClock::Now() const {
    return frozenAt_ ? *frozenAt_ : LocalMachineNow() + offsetMs_;
}

SimTime ServerClock::UtcNow() const {
    return Now() - utcOffsetMs_;
}

void ServerClock::SetOffsetSeconds(double offsetSeconds) {
    offsetMs_ = std::llround(offsetSeconds * 1000.0);
    if (frozenAt_) {
        frozenAt_ = LocalMachineNow() + offsetMs_;
    }
}

void ServerClock::SetUtcOffsetHours(double hours) {
    utcOffsetMs_ = std::llround(hours * 3600.0 * 1000.0);
}

void ServerClock::Freeze(std::optional<SimTime> moment) {
    frozenAt_ = moment ? *moment : Now();
}

void ServerClock::Run() {
    if (frozenAt_) {
        // Picks the offset that makes Now equal the frozen moment at this instant, so time resumes
        // from it.
        offsetMs_ = *frozenAt_ - LocalMachineNow();
        frozenAt_.reset();
    }
}

void ServerClock::Advance(int64_t milliseconds) {
    if (frozenAt_) {
        *frozenAt_ += milliseconds;
    } else {
        offsetMs_ += milliseconds;
    }
}

}  // namespace qsim
