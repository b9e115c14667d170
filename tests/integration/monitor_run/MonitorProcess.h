#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenvar::test {

// quenvar-monitor started with the given arguments, in the test's environment, with its output
// collected. The destructor kills it if it still runs.
class MonitorProcess {
public:
    explicit MonitorProcess(std::vector<std::string> args);
    ~MonitorProcess();
    MonitorProcess(const MonitorProcess&) = delete;
    MonitorProcess& operator=(const MonitorProcess&) = delete;

    // Reads output until done(stdout) holds, the program ends or the time-out passes; returns
    // whether done held.
    bool WaitForOutput(const std::function<bool(const std::string&)>& done,
                       std::chrono::seconds timeout);

    void Signal(int signal);

    // Reads the rest of the output and waits for the program to end; its exit status (128 +
    // signal when a signal ended it), or none when it still runs after the time-out.
    std::optional<int> WaitForExit(std::chrono::seconds timeout);

    const std::string& Out() const { return out_; }
    const std::string& Err() const { return err_; }

private:
    // Reads what is there within wait; false when both streams have ended.
    bool ReadSome(std::chrono::milliseconds wait);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
};

// Runs quenvar-monitor to its end (at most timeout).
struct FinishedRun {
    std::optional<int> exitStatus;
    std::string out;
    std::string err;
};
FinishedRun RunMonitorToEnd(std::vector<std::string> args, std::chrono::seconds timeout);

}  // namespace quenvar::test
