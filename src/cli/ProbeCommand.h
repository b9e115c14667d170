#pragma once

#include <string>
#include <vector>

namespace quenvar {

// "quenvar-monitor probe": connect, check sysadmin membership, print the blocking snapshot
// every interval until SIGINT/SIGTERM (or once). Returns the exit status (see ProbeUsage).
int RunProbe(const std::vector<std::string>& args);

}  // namespace quenvar
