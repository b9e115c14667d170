#pragma once

#include <cstdint>
#include <string>

namespace quenvar {

// The connection settings of one registered server, copied by value. A record that nothing has
// filled yet has every string empty, every number 0 and every flag false.
struct TConnectionProperties {
    std::string ServerName;  // as the user typed it; "(local)" for the local default instance
    int32_t AuthenticationMode = 0;  // 0 Windows authentication, otherwise SQL Server login
    std::string LoginName;
    std::string Password;  // in clear in memory
    bool RememberPassword = false;
    std::string Alias;            // shown instead of ServerName when not empty
    int32_t NetworkProtocol = 0;  // 0 <Default>, 1 TCP/IP, 2 Named Pipes, 3 Multi-Protocol
    int32_t NetworkPacketSize = 0;
    int32_t ConectionTimeOut = 0;  // login time-out, seconds (the stored name is spelt so)
    int32_t ExecutionTimeOut = 0;  // command time-out of the monitor's queries, seconds
    bool Encryption = false;

    bool operator==(const TConnectionProperties&) const = default;
};

}  // namespace quenvar
