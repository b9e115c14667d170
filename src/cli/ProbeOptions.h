#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sqlserver/ConnectionProperties.h"

namespace quenvar {

// The command line of "quenvar-monitor probe".
struct ProbeOptions {
    TConnectionProperties server;
    double intervalSeconds = 2;
    bool once = false;
    bool help = false;
    // The password came with --password, readable by every local user in the process list.
    bool passwordOnCommandLine = false;
    std::string driver;  // empty: the default ODBC driver
};

// Thrown for a command line that cannot be used; what() is one line for the user.
class ProbeUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A login without --password leaves server.Password empty: the caller reads it (ProbePassword.h).
ProbeOptions ParseProbeOptions(const std::vector<std::string>& args);
const char* ProbeUsage();

}  // namespace quenvar
