#pragma once

#include <nlohmann/json.hpp>

#include "model/DatabaseCatalog.h"
#include "model/Process.h"

namespace qsim {

// The JSON form of a process, as the control protocol and scenario files write it: keys spid,
// kpid, blocked, waittype, lastwaittype, dbname (or dbid), hostname, program_name, loginame,
// nt_domain, nt_username, status, cmd, cpu, physical_io, memusage, open_tran, login_time,
// last_batch, login_time_ago, last_batch_ago, inputbuffer.
class ProcessJson {
public:
    // Sets the fields the object names; throws std::invalid_argument naming a bad key or value.
    // The spid key is accepted only when allowSpid is set. Times "_ago" count back from now.
    static void Apply(const nlohmann::json& object, Process& process,
                      const DatabaseCatalog& databases, SimTime now, bool allowSpid);
    // The spid the object asks for, or 0 when it names none; throws like Apply.
    static int16_t RequestedSpid(const nlohmann::json& object);
    // Parses a JSON object text; throws std::invalid_argument.
    static nlohmann::json Parse(const std::string& text);
    // The process as the "processes" command lists it.
    static nlohmann::json ToJson(const Process& process, const DatabaseCatalog& databases);
};

}  // namespace qsim
