/*
 * Builds the multi-line @@VERSION text by filling in productLevel, productUpdateLevel,
 * productVersion and edition; the rest of the text is fixed.
 */
#include "model/ServerIdentity.h"

namespace qsim {

std::string ServerIdentity::VersionText() const {
    return "Microsoft SQL Server 2022 (" + productLevel + "-" + productUpdateLevel +
           ") (KB5036432) - " + productVersion +
           " (X64) \n\tMay  1 2024 15:05:56 \n\tCopyright (C) 2022 Microsoft Corporation\n\t" +
           edition + " on Windows Server 2022 Datacenter 10.0 <X64> (Build 20348: ) " +
           "(Hypervisor)\n";
}

}  // namespace qsim
