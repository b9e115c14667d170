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
    std::string driver;  // empty: the default ODBC driver
};

// Thrown for a command line that cannot be used; what() is one line for the user.
class ProbeUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

ProbeOptions ParseProbeOptions(const std::vector<std::string>& args);
const char* ProbeUsage();

}  // namespace quenvar
