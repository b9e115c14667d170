#pragma once

#include <cstdint>

namespace quenvar {

// States of a registered server.
enum class TServerState : uint8_t {
    Unverified = 0,      // not connected yet, or a connect attempt is about to start
    Ready = 1,           // connected, and the login is a sysadmin member
    PasswordNeeded = 2,  // SQL Server login without a remembered password: not connected
    NotSysadmin = 3,     // connected, but the login is not a sysadmin member
    Failed = 4,          // the last connect attempt or poll failed; LastError says why
};

}  // namespace quenvar
