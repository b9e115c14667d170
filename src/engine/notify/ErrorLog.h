#pragma once

#include <string>

namespace quenvar {

// Appends "<local date-time>\t<source>\t<message>\r\n\r\n" to fileName, creating missing
// folders. The entry is written under an exclusive flock; while another holder keeps the file
// locked for longer than a short wait (up to 200 ms), the entry is dropped. Never raises.
void WriteErrorLog(const std::string& fileName, const std::string& source,
                   const std::string& message) noexcept;

}  // namespace quenvar
