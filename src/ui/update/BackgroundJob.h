#pragma once

#include <functional>
#include <thread>

namespace quenvar::ui {

// Runs one job at a time on a thread of its own, so the UI thread never waits on the network.
// The job reports back by queued calls; the destructor waits for a running job, so whatever
// the job uses must be told to stop first.
class BackgroundJob {
public:
    BackgroundJob() = default;
    ~BackgroundJob() { Wait(); }
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    // Starts job; a previous job must have ended (it has reported back).
    void Run(std::function<void()> job) {
        Wait();
        thread_ = std::thread(std::move(job));
    }

    void Wait() {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace quenvar::ui
