#pragma once

#include <optional>
#include <string>

#include "engine/monitor/ServerState.h"
#include "engine/poll/PollAlert.h"
#include "platform/DateTime.h"

namespace quenvar {

// What one finished poll found.
struct PollSummary {
    int processes = 0;
    int newEvents = 0;                  // blocked events not seen in the previous poll
    bool failed = false;                // the poll failed and switched monitoring off
    std::optional<TPollAlert> alert;    // the alert the poll stored
};

// Something a server reported, as the headless monitor's main thread receives it.
struct RunEvent {
    enum class Kind { State, Monitoring, Poll, ConnectDone };

    Kind kind = Kind::State;
    std::string serverId;  // the reporting server's ID
    TDateTime time = 0;  // local time at which it happened
    TServerState state = TServerState::Unverified;
    std::string error;  // LastError with the state Failed or NotSysadmin
    bool monitoring = false;
    PollSummary poll;
};

// The local time of day "HH:MM:SS".
std::string ClockText(TDateTime time);

// "HH:MM:SS  <name>  <what happened>", without a line break.
std::string FormatRunEvent(const RunEvent& event, const std::string& displayName);

// The name of a state as the program prints it ("Ready", "PasswordNeeded" ...).
const char* StateName(TServerState state);

}  // namespace quenvar
