#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/sqlserver/ConnectionProperties.h"

namespace quenvar {

// The registration of a bench server on a demo simulator: login sa/demo, 30 s to connect.
// Registrations on one simulator differ by leading zeros of the port ("127.0.0.1,0<port>", which
// the driver reads as the same port), so that every server still has its own history file.
TConnectionProperties BenchRegistration(uint16_t port, int zeros = 0);

// The index-th of many servers spread over the simulators listening at ports.
TConnectionProperties BenchRegistration(int index, const std::vector<uint16_t>& ports);

// Writes the server list file of the scratch profile: `count` servers ("{bench-<i>}") spread
// over the simulators at ports, then the extra registrations given (ID, settings), all in one
// group "Bench".
void WriteBenchServerList(
    int count, const std::vector<uint16_t>& ports,
    const std::vector<std::pair<std::string, TConnectionProperties>>& extra = {});

}  // namespace quenvar
