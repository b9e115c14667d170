/*
 * Renders the counters as one line of space-separated name=value pairs, e.g. "batches=3 rpcs=0
 * ...".
 */
#include "model/ServerStats.h"

namespace qsim {

std::string ServerStats::Format() const {
    return "batches=" + std::to_string(batches) + " rpcs=" + std::to_string(rpcs) +
           " blocking=" + std::to_string(blocking) + " inputbuffer=" + std::to_string(inputbuffer) +
           " kill=" + std::to_string(kill) + " getdate=" + std::to_string(getdate) +
           " logins=" + std::to_string(logins);
}

}  // namespace qsim
