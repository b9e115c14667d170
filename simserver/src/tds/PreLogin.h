#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qsim {

// How the simulator offers encryption (MS-TDS 2.2.6.5, the ENCRYPTION option).
enum class EncryptionSetting {
    NotSupported,  // no certificate: ENCRYPT_NOT_SUP, clients stay in plain TDS
    Optional,      // a certificate, as SQL Server without "force encryption": a client that
                   // asks gets full TLS, the others (ENCRYPT_OFF) get their login encrypted
    Required,      // as SQL Server with "force encryption": every connection is encrypted
};

// What the ENCRYPTION negotiation decided for one connection.
enum class EncryptionOutcome {
    None,       // plain TDS throughout
    LoginOnly,  // TLS for the LOGIN7 packet, plain afterwards
    Full,       // TLS from the login on, for the whole connection
    Refused,    // the client cannot encrypt and the server requires it: close after the reply
};

// The PRELOGIN exchange.
class PreLogin {
public:
    static constexpr uint8_t kEncryptOff = 0x00;
    static constexpr uint8_t kEncryptOn = 0x01;
    static constexpr uint8_t kEncryptNotSupported = 0x02;
    static constexpr uint8_t kEncryptRequired = 0x03;

    struct Request {
        bool fedAuth = false;
        std::optional<uint8_t> encryption;  // the client's ENCRYPTION byte, when it sent one
    };
    struct Negotiation {
        uint8_t reply = kEncryptNotSupported;  // the server's ENCRYPTION byte
        EncryptionOutcome outcome = EncryptionOutcome::None;
    };

    // Parses the client's option table; throws ProtocolError when malformed.
    static Request Parse(std::span<const uint8_t> request);
    // The server's answer to the client's ENCRYPTION byte under the given setting.
    static Negotiation Negotiate(std::optional<uint8_t> client, EncryptionSetting setting);
    // The payload of the reply, with the given ENCRYPTION byte.
    static std::vector<uint8_t> Reply(const Request& request, uint8_t encryption);
    // Parse and Reply without a certificate: ENCRYPT_NOT_SUP.
    static std::vector<uint8_t> Reply(std::span<const uint8_t> request);
};

}  // namespace qsim
