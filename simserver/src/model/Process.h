#pragma once

#include <cstdint>
#include <string>

#include "model/SimTime.h"

namespace qsim {

// One row of master.dbo.sysprocesses (one per spid: parallel sub-threads are not modelled),
// plus what the simulator needs to answer "dbcc inputbuffer".
struct Process {
    int16_t spid = 0;
    int16_t kpid = 0;
    int16_t blocked = 0;
    uint16_t waittype = 0;
    std::string lastwaittype;
    int16_t dbid = 1;
    int32_t cpu = 0;
    int64_t physical_io = 0;
    int32_t memusage = 0;
    int16_t open_tran = 0;
    SimTime login_time = 0;
    SimTime last_batch = 0;
    std::string status = "sleeping";
    std::string hostname;
    std::string program_name;
    std::string cmd = "AWAITING COMMAND";
    std::string nt_domain;
    std::string nt_username;
    std::string loginame;

    std::string inputbuffer;
    std::string inputEventType = "Language Event";
    int16_t inputParameters = 0;

    bool system = false;   // a background process of the server itself
    bool session = false;  // the process of a connected client
    // Tells one client session from a later one that got the same spid: unique per login,
    // 0 for processes that are not client sessions.
    uint64_t sessionToken = 0;
};

// A client session: its spid and the token of its login. Token 0 with spid 0 means "every
// session" where a set of sessions is asked for.
struct SessionRef {
    int16_t spid = 0;
    uint64_t token = 0;
    bool operator==(const SessionRef&) const = default;
};

}  // namespace qsim
