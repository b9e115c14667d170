#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "model/SimModel.h"

namespace qsim {

// Replaces the model with a scenario file's content (format in simserver/README.md): clock,
// logins, databases, processes and a timeline. The whole file is checked first; on any error
// the model stays as it was and std::runtime_error says what is wrong and where.
// Client sessions and system processes stay.
class ScenarioLoader {
public:
    static void Load(SimModel& model, const std::string& jsonText);

private:
    static void ReadClock(const nlohmann::json& clock, ServerClock& target);
    static LoginStore ReadLogins(const nlohmann::json& logins);
    static DatabaseCatalog ReadDatabases(const nlohmann::json& databases, SimTime now);
    static std::vector<TimelineStep> ReadTimeline(const nlohmann::json& steps,
                                                  const DatabaseCatalog& databases, SimTime now);
};

}  // namespace qsim
