#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qsim {

// The PRELOGIN exchange. The simulator does not support encryption: it answers ENCRYPT_NOT_SUP,
// so clients stay in plain TDS, and a client that insists on encryption gives up by itself.
class PreLogin {
public:
    // Parses the client's option table (throws ProtocolError when malformed) and returns the
    // payload of the reply.
    static std::vector<uint8_t> Reply(std::span<const uint8_t> request);
};

}  // namespace qsim
