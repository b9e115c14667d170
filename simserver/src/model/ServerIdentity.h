#pragma once

#include <string>

namespace qsim {

// What the simulated server says about itself.
struct ServerIdentity {
    std::string productVersion = "16.0.4125.3";
    std::string productLevel = "RTM";
    std::string productUpdateLevel = "CU13";
    std::string edition = "Developer Edition (64-bit)";
    int engineEdition = 3;
    std::string collation = "SQL_Latin1_General_CP1_CI_AS";
    std::string platform = "NT x64";
    std::string machineName = "QUENVARSIM";
    int isClustered = 0;

    // The text of @@VERSION.
    std::string VersionText() const;
};

}  // namespace qsim
