#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/SimModel.h"

namespace qsim {

// What a control line asks of the owner beyond the model: sessions to close, a scenario file
// to load, the demo to start. The owner does it outside the model's lock and may replace reply.
struct ControlOutcome {
    std::string reply;
    std::vector<SessionRef> endSessions;  // spid 0 = every session
    std::optional<std::string> scenarioPath;
    bool startDemo = false;
};

// The simulator's control protocol: one command per line, answered "ok [data]" or
// "error <reason>" (commands listed in simserver/README.md). The caller holds the model's lock.
class ControlCommands {
public:
    static ControlOutcome Execute(SimModel& model, const std::string& line);
};

}  // namespace qsim
