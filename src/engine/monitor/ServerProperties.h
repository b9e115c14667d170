#pragma once

#include <string>

namespace quenvar {

// Facts about a server, read at every successful verification.
struct TServerProperties {
    std::string ProductVersion;
    std::string TimeZone;  // "GMT" + whole hours from UTC + ":00", e.g. "GMT-5:00"
    std::string Collation;
    bool IsClustered = false;
    std::string Platform;
    std::string LoginName;  // the connection's login as the server sees it

    bool operator==(const TServerProperties&) const = default;
};

}  // namespace quenvar
