#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/clock/WakeSignal.h"
#include "platform/DateTime.h"

namespace quenvar {

class EngineClock;

// A server's ticker: one thread for the server's whole life that calls poll at least
// RefreshInterval seconds apart (from the start of one poll to the start of the next; the option
// is read afresh every turn, at least once a second) while it is running. The first poll after the
// thread starts is due at once. A ticker that is not running, or that has answered a pause request,
// waits on a condition variable until told otherwise.
//
// poll runs on the ticker thread with gate locked, and only when, with gate locked, the ticker
// is still running, not paused and not ending: whoever holds gate knows no poll runs.
class TTraceThread {
public:
    TTraceThread(EngineClock& clock, std::mutex& gate, std::function<void()> poll);
    ~TTraceThread();  // End
    TTraceThread(const TTraceThread&) = delete;
    TTraceThread& operator=(const TTraceThread&) = delete;

    // Running: polls when due. Not running: finishes a poll in progress, then waits.
    void SetRunning(bool running);

    // Pause handshake: 0 run, 1 asked, 2 answered between polls.
    int PauseRequest() const;
    void SetPauseRequest(int request);
    // Waits until the pause request has been answered (is no longer 1); false on time-out.
    bool WaitForPauseAnswer(std::chrono::milliseconds timeout) const;

    // Tells the thread to end and joins it; a poll in progress finishes first. Idempotent.
    void End();

private:
    void Run();
    static int RefreshSeconds();
    // Waits until there is something to do; false when the thread is to end.
    bool WaitUntilRunnable();
    bool MayPoll() const;
    // Polls unless the ticker was stopped, paused or ended while it waited for the gate; true
    // when it polled.
    bool PollUnderGate();

    EngineClock& clock_;
    std::mutex& gate_;
    std::function<void()> poll_;

    mutable std::mutex mutex_;  // guards the three flags below
    mutable std::condition_variable changed_;
    bool running_ = false;
    bool ending_ = false;
    int pauseRequest_ = 0;

    TWakeSignal wake_;  // cuts the interval sleep short
    std::thread thread_;
};

}  // namespace quenvar
