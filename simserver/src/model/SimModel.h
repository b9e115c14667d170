#pragma once

#include <cstdint>
#include <set>

#include "model/DatabaseCatalog.h"
#include "model/FaultState.h"
#include "model/LoginStore.h"
#include "model/ProcessTable.h"
#include "model/ServerClock.h"
#include "model/ServerIdentity.h"
#include "model/ServerStats.h"

namespace qsim {

// Everything the simulated server knows, guarded by the owner's single lock.
struct SimModel {
    ServerClock clock;
    ServerIdentity identity;
    ProcessTable processes;
    DatabaseCatalog databases;
    LoginStore logins;
    FaultState faults;
    ServerStats stats;
    // spids a loaded scenario will use later: client sessions do not get them.
    std::set<int16_t> reservedSpids;
    SimTime bootTime = 0;
    int32_t nextKpid = 7016;

    int16_t NextKpid() {
        nextKpid = nextKpid >= 32000 ? 7016 : nextKpid + 52;
        return static_cast<int16_t>(nextKpid);
    }
};

}  // namespace qsim
