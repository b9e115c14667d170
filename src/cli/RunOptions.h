#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quenvar {

// The command line of "quenvar-monitor run".
struct RunOptions {
    bool demo = false;
    std::optional<int> alertSeconds;  // the demo's AlertSeconds; only with demo
    int reconnectSeconds = 0;         // retry a failed server this often; 0 never
    std::string driver;               // empty: the default ODBC driver
    bool help = false;
};

// Thrown for a command line that cannot be used; what() is one line for the user.
class RunUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

RunOptions ParseRunOptions(const std::vector<std::string>& args);
const char* RunUsage();

}  // namespace quenvar
