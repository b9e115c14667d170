#include "engine/monitor/TraceThread.h"

#include <algorithm>
#include <cmath>

#include "engine/clock/EngineClock.h"
#include "engine/options/Options.h"

namespace quenvar {

namespace {

constexpr double kLongestSleepSeconds = 1.0;

}  // namespace

TTraceThread::TTraceThread(EngineClock& clock, std::mutex& gate, std::function<void()> poll)
    : clock_(clock), gate_(gate), poll_(std::move(poll)), thread_([this] { Run(); }) {}

TTraceThread::~TTraceThread() {
    End();
}

void TTraceThread::SetRunning(bool running) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = running;
    }
    changed_.notify_all();
    wake_.Wake();
}

int TTraceThread::PauseRequest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pauseRequest_;
}

void TTraceThread::SetPauseRequest(int request) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pauseRequest_ = request;
    }
    changed_.notify_all();
    wake_.Wake();
}

bool TTraceThread::WaitForPauseAnswer(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return pauseRequest_ != 1; });
}

void TTraceThread::End() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    wake_.Wake();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void TTraceThread::Run() {
    TDateTime last = IncSeconds(clock_.Now(), -RefreshSeconds());
    while (WaitUntilRunnable()) {
        const int interval = RefreshSeconds();
        const TDateTime now = clock_.Now();
        const double elapsed = std::fabs(SecondsDiff(now, last));
        if (interval > elapsed) {
            // In slices, so that a shorter interval set meanwhile takes effect within a second.
            clock_.SleepUntil(IncSeconds(now, std::min(interval - elapsed, kLongestSleepSeconds)),
                              wake_);
            continue;
        }
        // A poll refused at the gate (a pause asked or monitoring switched off meanwhile) is still
        // due when the ticker goes on.
        if (PollUnderGate())
            last = now;
    }
}

// RefreshInterval, at least one second: a zero or negative value must not poll back to back.
int TTraceThread::RefreshSeconds() {
    return std::max(1, Options.Snapshot().RefreshInterval);
}

bool TTraceThread::WaitUntilRunnable() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (ending_)
            return false;
        if (pauseRequest_ == 1) {
            pauseRequest_ = 2;
            changed_.notify_all();
        }
        if (running_ && pauseRequest_ == 0)
            return true;
        changed_.wait(lock);
    }
}

bool TTraceThread::MayPoll() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ && pauseRequest_ == 0 && !ending_;
}

bool TTraceThread::PollUnderGate() {
    std::lock_guard<std::mutex> gate(gate_);
    if (!MayPoll())
        return false;
    poll_();
    return true;
}

}  // namespace quenvar
