#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "model/SimDatabase.h"

namespace qsim {

namespace TdsVersion {
constexpr uint32_t V7_2 = 0x72090002;
constexpr uint32_t V7_3A = 0x730A0003;
constexpr uint32_t V7_3B = 0x730B0003;
constexpr uint32_t V7_4 = 0x74000004;
}  // namespace TdsVersion

// What a LOGIN7 message carries besides the login itself.
struct Login7Request {
    LoginRequest login;
    uint32_t tdsVersion = 0;          // as the client asked, e.g. 0x74000004
    uint32_t packetSize = 0;          // 0: the server's default
    bool integratedSecurity = false;  // SSPI (NTLM/Kerberos) data instead of a SQL login
};

// Parses LOGIN7 (TDS 7.x). Every offset and length is checked against the message; a
// malformed message throws ProtocolError.
class Login7 {
public:
    static Login7Request Parse(std::span<const uint8_t> payload);
    // Undoes the password obfuscation: per byte XOR 0xA5, then swap the nibbles.
    static std::string DecodePassword(std::span<const uint8_t> bytes);
};

}  // namespace qsim
