/*
 * Handles the PRELOGIN exchange. Parse walks the client's option table and keeps only two things:
 * whether FEDAUTHREQUIRED appeared, and the client's ENCRYPTION byte. Negotiate turns that byte
 * and the server's EncryptionSetting into the reply byte and an EncryptionOutcome. Reply lays out
 * the server's own option table, and its span overload chains Parse and Reply with
 * ENCRYPT_NOT_SUP.
 */
#include "tds/PreLogin.h"

#include <utility>

#include "tds/ByteReader.h"
#include "tds/ByteWriter.h"
#include "tds/ProtocolError.h"

namespace qsim {
namespace {

constexpr uint8_t kVersion = 0x00;
constexpr uint8_t kEncryption = 0x01;
constexpr uint8_t kInstance = 0x02;
constexpr uint8_t kThreadId = 0x03;
constexpr uint8_t kMars = 0x04;
constexpr uint8_t kFedAuthRequired = 0x06;
constexpr uint8_t kTerminator = 0xFF;
// The count is checked before each token is read, so at most 64 options plus the terminator are
// accepted; a 65th option makes the next pass throw.
constexpr size_t kMaxOptions = 64;

}  // namespace

PreLogin::Request PreLogin::Parse(std::span<const uint8_t> request) {
    // Walks the option table and checks that every option's data lies inside the request.
    ByteReader reader(request);
    Request parsed;
    for (size_t count = 0;; ++count) {
        if (count > kMaxOptions) {
            throw ProtocolError("PRELOGIN option table too long");
        }
        const uint8_t token = reader.U8();
        if (token == kTerminator) {
            return parsed;
        }
        const uint16_t offsetHigh = reader.U8();
        // Offsets and lengths are big-endian: bytes 0x00 0x1A give 26.
        const uint16_t offset = static_cast<uint16_t>((offsetHigh << 8) | reader.U8());
        const uint16_t lengthHigh = reader.U8();
        const uint16_t length = static_cast<uint16_t>((lengthHigh << 8) | reader.U8());
        // The sum is taken in size_t because in 16 bits offset 0xFFFF plus length 2 would wrap to
        // 1 and pass.
        if (size_t{offset} + length > request.size()) {
            throw ProtocolError("PRELOGIN option points past the end");
        }
        if (token == kFedAuthRequired) {
            parsed.fedAuth = true;
        }
        // A zero-length ENCRYPTION option leaves the field unset, which Negotiate treats as
        // ENCRYPT_OFF; a repeated option overwrites the earlier one.
        if (token == kEncryption && length >= 1) {
            parsed.encryption = request[offset];
        }
    }
}

PreLogin::Negotiation PreLogin::Negotiate(std::optional<uint8_t> client,
                                          EncryptionSetting setting) {
    if (setting == EncryptionSetting::NotSupported) {
        return {kEncryptNotSupported, EncryptionOutcome::None};
    }
    // The client-certificate bit (0x80) does not change the level. A client that leaves the
    // option out has ENCRYPT_OFF, its default.
    const uint8_t level = client ? static_cast<uint8_t>(*client & 0x7F) : kEncryptOff;
    const bool clientCannot = level == kEncryptNotSupported;
    const bool clientWants = level == kEncryptOn || level == kEncryptRequired;
    // A client sending ENCRYPT_OFF is answered ENCRYPT_REQUIRED and still gets full TLS; only
    // ENCRYPT_NOT_SUP is refused.
    if (setting == EncryptionSetting::Required) {
        if (clientCannot) {
            return {kEncryptRequired, EncryptionOutcome::Refused};
        }
        return {clientWants ? kEncryptOn : kEncryptRequired, EncryptionOutcome::Full};
    }
    if (clientCannot) {
        return {kEncryptNotSupported, EncryptionOutcome::None};
    }
    if (clientWants) {
        return {kEncryptOn, EncryptionOutcome::Full};
    }
    // A client byte of 0x80 masks to ENCRYPT_OFF and lands here too, getting an encrypted login
    // only.
    return {kEncryptOff, EncryptionOutcome::LoginOnly};
}

std::vector<uint8_t> PreLogin::Reply(std::span<const uint8_t> request) {
    return Reply(Parse(request), kEncryptNotSupported);
}

std::vector<uint8_t> PreLogin::Reply(const Request& request, uint8_t encryption) {
    const bool fedAuth = request.fedAuth;

    // Option data in table order: version 16.0.4125 (6 bytes), encryption, instance (empty
    // name, one zero byte), thread id (none), MARS off, and FEDAUTHREQUIRED only when asked.
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> options = {
        {kVersion, {16, 0, 0x10, 0x1D, 0, 0}},
        {kEncryption, {encryption}},
        {kInstance, {0}},
        {kThreadId, {}},
        {kMars, {0}},
    };
    if (fedAuth) {
        options.push_back({kFedAuthRequired, {0}});
    }

    ByteWriter out;
    // Five bytes per option plus the terminator: with five options the version data starts at 26,
    // encryption at 32, and with FEDAUTHREQUIRED everything starts at 31.
    uint16_t offset = static_cast<uint16_t>(options.size() * 5 + 1);
    for (const auto& [token, data] : options) {
        out.U8(token);
        out.U16BE(offset);
        out.U16BE(static_cast<uint16_t>(data.size()));
        offset = static_cast<uint16_t>(offset + data.size());
    }
    out.U8(kTerminator);
    for (const auto& option : options) {
        out.Bytes(option.second);
    }
    return out.Take();
}

}  // namespace qsim
