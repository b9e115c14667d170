#pragma once

#include <cstdint>
#include <string>

namespace qsim {

// Counters of what clients asked, for tests that check how often the monitor polls.
struct ServerStats {
    int64_t batches = 0;
    int64_t rpcs = 0;
    int64_t blocking = 0;     // the blocking query, either variant
    int64_t inputbuffer = 0;  // DBCC INPUTBUFFER
    int64_t kill = 0;
    int64_t getdate = 0;  // the GetDateTime template
    int64_t logins = 0;   // successful logins

    // "batches=N rpcs=N blocking=N inputbuffer=N kill=N getdate=N logins=N".
    std::string Format() const;
};

}  // namespace qsim
