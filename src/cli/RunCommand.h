#pragma once

#include <string>
#include <vector>

namespace quenvar {

// "quenvar-monitor run": the monitor without windows (see RunUsage). Returns the exit status.
int RunMonitor(const std::vector<std::string>& args);

}  // namespace quenvar
