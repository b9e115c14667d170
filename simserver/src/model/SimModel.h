#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "model/DatabaseCatalog.h"
#include "model/FaultState.h"
#include "model/LoginStore.h"
#include "model/ProcessTable.h"
#include "model/ServerClock.h"
#include "model/ServerIdentity.h"
#include "model/ServerStats.h"
#include "model/Timeline.h"

namespace qsim {

class DemoScenario;

// Everything the simulated server knows, guarded by the owner's single lock.
struct SimModel {
    SimModel();
    ~SimModel();
    SimModel(const SimModel&) = delete;
    SimModel& operator=(const SimModel&) = delete;

    ServerClock clock;
    ServerIdentity identity;
    ProcessTable processes;
    DatabaseCatalog databases;
    LoginStore logins;
    FaultState faults;
    ServerStats stats;
    Timeline timeline;
    // The running demo, if one was started.
    std::unique_ptr<DemoScenario> demo;
    // spids a loaded scenario will use later: client sessions do not get them.
    std::set<int16_t> reservedSpids;
    SimTime bootTime = 0;
    int32_t nextKpid = 7016;
    // The token of the next client session's login (never 0).
    uint64_t nextSessionToken = 1;

    int16_t NextKpid();
    // Plays the scenario's timeline up to the server's now.
    void CatchUp();
};

}  // namespace qsim
