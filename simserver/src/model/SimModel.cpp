/*
 * Sets up server state from one boot moment, issues kpids and plays the timeline forward to the
 * clock's now.
 */
#include "model/SimModel.h"

#include "model/DemoScenario.h"

namespace qsim {

SimModel::SimModel() {
    bootTime = clock.Now();
    databases.ResetToDefaults(bootTime);
    logins.ResetToDefaults();
    processes.AddSystemProcesses(bootTime);
}

SimModel::~SimModel() = default;

int16_t SimModel::NextKpid() {
    // Steps by 52; at 32000 or above it wraps back to 7016, which keeps every value within
    // int16_t.
    nextKpid = nextKpid >= 32000 ? 7016 : nextKpid + 52;
    return static_cast<int16_t>(nextKpid);
}

void SimModel::CatchUp() {
    timeline.Advance(*this, clock.Now());
}

}  // namespace qsim
