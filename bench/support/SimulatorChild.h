#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace quenvar {

// SQL Server simulators running the demo scenario in a child process of this program, so that
// the monitor's memory and threads are measured without theirs. Create it before this process
// starts any thread. The destructor stops them.
class SimulatorChild {
public:
    explicit SimulatorChild(int count);
    ~SimulatorChild();
    SimulatorChild(const SimulatorChild&) = delete;
    SimulatorChild& operator=(const SimulatorChild&) = delete;

    // The loopback ports they listen on.
    const std::vector<uint16_t>& Ports() const { return ports_; }

private:
    [[noreturn]] static void Serve(int count, int portsFd, int stopFd);

    pid_t pid_ = -1;
    int stopFd_ = -1;  // the child serves until this end is closed
    std::vector<uint16_t> ports_;
};

}  // namespace quenvar
