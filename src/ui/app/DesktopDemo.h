#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qsim {
class SimServer;
}

namespace quenvar::ui {

// The desktop program's built-in demo: three simulated SQL Servers on loopback (one with lively
// blocking, two quiet ones) registered in two groups of the demo's own server list, with options
// that start monitoring on connect, alert after a short block and never send mail. The demo's
// profile folder (DemoProfile) must be in place before this is built.
class DesktopDemo {
public:
    DesktopDemo();
    ~DesktopDemo();
    DesktopDemo(const DesktopDemo&) = delete;
    DesktopDemo& operator=(const DesktopDemo&) = delete;

    // Starts the simulators, writes the server list file at path (replacing the demo's last one,
    // whose ports are stale) and sets the demo's options. Throws std::exception with a reason.
    void Start(const std::string& serverListPath);

private:
    std::vector<std::unique_ptr<qsim::SimServer>> simulators_;
};

}  // namespace quenvar::ui
