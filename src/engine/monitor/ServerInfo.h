#pragma once

#include <cstdint>
#include <string>

#include "engine/monitor/ConnectionProperties.h"

namespace quenvar {

// States of a registered server, with the tree images the engine gives them.
enum class TServerState : uint8_t {
    Unverified = 0,
    Ready = 1,
    PasswordNeeded = 2,
    NotSysadmin = 3,
    Failed = 4,
};

// One registered SQL Server as the monitoring engine sees it.
// (Only the identity and settings so far; the connection, the snapshots, the history and the
// ticker join it with the monitor lifecycle.)
class TServerInfo {
public:
    std::string ID;
    TConnectionProperties Settings;

    TServerState State() const { return state_; }
    void SetState(TServerState state) { state_ = state; }

    // Alias when set, otherwise ServerName.
    std::string DisplayName() const { return Settings.Alias.empty() ? Settings.ServerName : Settings.Alias; }

private:
    TServerState state_ = TServerState::Unverified;
};

}  // namespace quenvar
