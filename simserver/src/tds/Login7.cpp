#include "tds/Login7.h"

#include <vector>

#include "tds/ByteReader.h"
#include "tds/ProtocolError.h"
#include "tds/TextCodec.h"

namespace qsim {
namespace {

// Messages shorter than this are rejected before any field is read.
constexpr size_t kFixedPartSize = 94;  // TDS 7.2 and later

struct FieldRef {
    uint16_t offset = 0;
    uint16_t length = 0;  // characters (bytes for SSPI)
};

// The byte count is the length times the unit size, for example 5 characters times 2 giving 10
// bytes. A zero-length field returns empty without checking its offset, so an empty field may
// point anywhere.
std::span<const uint8_t> FieldBytes(std::span<const uint8_t> payload, FieldRef field,
                                    size_t unitSize, const char* what) {
    const size_t size = size_t{field.length} * unitSize;
    if (size == 0) {
        return {};
    }
    if (size_t{field.offset} + size > payload.size()) {
        throw ProtocolError(std::string("LOGIN7 ") + what + " lies outside the message");
    }
    return payload.subspan(field.offset, size);
}

std::string FieldText(std::span<const uint8_t> payload, FieldRef field, const char* what) {
    return TextCodec::Utf16LeBytesToUtf8(FieldBytes(payload, field, 2, what));
}

}  // namespace

std::string Login7::DecodePassword(std::span<const uint8_t> bytes) {
    // The bytes are copied because they are changed in place before conversion.
    std::vector<uint8_t> plain(bytes.begin(), bytes.end());
    for (uint8_t& b : plain) {
        b ^= 0xA5;
        b = static_cast<uint8_t>((b << 4) | (b >> 4));
    }
    return TextCodec::Utf16LeBytesToUtf8(plain);
}

Login7Request Login7::Parse(std::span<const uint8_t> payload) {
    if (payload.size() < kFixedPartSize) {
        throw ProtocolError("LOGIN7 shorter than its fixed part (TDS 7.2 or later needed)");
    }
    ByteReader reader(payload);
    const uint32_t declaredLength = reader.U32();
    if (declaredLength > payload.size() || declaredLength < kFixedPartSize) {
        throw ProtocolError("LOGIN7 length field does not match the message");
    }
    // Fields are cut from this prefix, not the whole payload, so no field can reach bytes past the
    // declared length.
    const auto body = payload.first(declaredLength);

    Login7Request result;
    result.tdsVersion = reader.U32();
    result.packetSize = reader.U32();
    reader.Skip(4);  // client program version
    result.login.clientPid = reader.U32();
    reader.Skip(4 + 4 + 4 + 4);  // connection id, option flags, time zone, LCID

    // Each call reads the next pair, so the order of the calls below must follow the layout of the
    // fixed part.
    auto next = [&reader] {
        FieldRef field;
        field.offset = reader.U16();
        field.length = reader.U16();
        return field;
    };
    const FieldRef host = next();
    const FieldRef user = next();
    const FieldRef password = next();
    const FieldRef app = next();
    next();  // server name: clients put anything there ("127.0.0.1", a port ...)
    next();  // extension
    next();  // client interface name
    next();  // language
    const FieldRef database = next();
    // The 6-byte client ID lies between the database pair and the SSPI pair.
    reader.Skip(6);  // client id (MAC address)
    const FieldRef sspi = next();

    result.login.hostName = FieldText(body, host, "host name");
    result.login.userName = FieldText(body, user, "user name");
    result.login.password = DecodePassword(FieldBytes(body, password, 2, "password"));
    result.login.appName = FieldText(body, app, "application name");
    result.login.database = FieldText(body, database, "database");
    // Only whether SSPI data is present is kept; its bytes are never read, and its length counts
    // bytes, not characters.
    result.integratedSecurity = sspi.length > 0;
    return result;
}

}  // namespace qsim
