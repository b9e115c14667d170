/*
 * A TDS test client over a blocking loopback TCP socket, plus a decoder that turns a reply's token
 * stream into a DecodedReply whose values are all text. Outgoing data goes through SendMessage,
 * which splits a payload into packets of at most packetSize_ bytes and hands them all to SendRaw
 * in one buffer. Login, SendBatch, SendRpc and SendAttention only build payloads for it. Incoming
 * data goes through ReadMessage, which joins packets until one carries the last-packet bit;
 * ReadReply then passes the joined payload to DecodeTokens and copies the header figures over.
 * Login also adopts a packet size the server announces, and later sends split at that size.
 */
#include "TdsTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tds/ByteReader.h"
#include "tds/ByteWriter.h"
#include "tds/TextCodec.h"

namespace qsim::test {
namespace {

// Applied as SO_RCVTIMEO in the constructor, so a server that never answers makes recv fail and
// ReadMessage throw instead of hanging the test.
constexpr auto kReadTimeout = std::chrono::seconds(60);

// Two uppercase hex digits per byte, so {0xCA, 0xFE} gives "CAFE" and an empty span gives "".
std::string Hex(std::span<const uint8_t> bytes) {
    std::string text;
    char digits[3];
    for (const uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

// Reads the bytes as little-endian and sign-extends from the top bit of the last byte. For {0xFE,
// 0xFF}: value 0xFFFE, sign 0x8000, (0xFFFE ^ 0x8000) - 0x8000 wraps to -2. An empty span gives 0.
int64_t SignedLittleEndian(std::span<const uint8_t> bytes) {
    uint64_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    // Eight bytes already fill the 64-bit value, so sign extension is only needed for shorter
    // spans.
    if (bytes.size() < 8 && !bytes.empty()) {
        const uint64_t sign = uint64_t{1} << (8 * bytes.size() - 1);
        value = (value ^ sign) - sign;
    }
    return static_cast<int64_t>(value);
}

// The column type byte and its declared maximum length; ReadValue uses maxLength only to spot the
// 0xFFFF marker for chunked values.
struct ColumnType {
    uint8_t type = 0;
    uint32_t maxLength = 0;
};

// Consumes a column's type description from the stream. The width of the length field depends on
// the type, and any type not listed throws, so a reply carrying such a column cannot be decoded at
// all.
ColumnType ReadTypeInfo(ByteReader& r) {
    ColumnType c;
    c.type = r.U8();
    switch (c.type) {
        case 0x26:
        case 0x68:
        case 0x6D:
        case 0x6F:
            c.maxLength = r.U8();
            break;
        // The two text types of Text() in each encoding: a two-byte maximum length followed by
        // five collation bytes that the client skips.
        case 0xA7:
        case 0xAF:
        case 0xE7:
        case 0xEF:
            c.maxLength = r.U16();
            r.Skip(5);
            break;
        case 0xA5:
        case 0xAD:
            c.maxLength = r.U16();
            break;
        case 0x62:
            c.maxLength = r.U32();
            break;
        // Throwing here is required: with an unknown layout the reader's position in the stream
        // would be lost.
        default:
            throw std::runtime_error("test client: unexpected column type " +
                                     std::to_string(c.type));
    }
    return c;
}

// Types 0xE7/0xEF hold UTF-16LE and types 0xA7/0xAF hold Windows-1252, both converted to UTF-8.
// Any other type falls back to hex, which is how binary values reach the tests.
std::string Text(uint8_t type, std::span<const uint8_t> data) {
    if (type == 0xE7 || type == 0xEF) {
        return TextCodec::Utf16LeBytesToUtf8(data);
    }
    if (type == 0xA7 || type == 0xAF) {
        return TextCodec::Cp1252ToUtf8(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    return Hex(data);
}

// Formats a value whose bytes are already cut out. It serves both the one-byte-length types and
// the base type inside the variant value read for type 0x62.
std::string FixedValue(uint8_t type, std::span<const uint8_t> data) {
    switch (type) {
        case 0x30:
            return std::to_string(data[0]);
        case 0x32:
            return std::to_string(data[0]);
        case 0x26:  // tinyint (one byte) is unsigned
            return data.size() == 1 ? std::to_string(data[0])
                                    : std::to_string(SignedLittleEndian(data));
        case 0x34:
        case 0x38:
        case 0x7F:
            return std::to_string(SignedLittleEndian(data));
        // The eight bytes are copied as a native double; "%.15g" prints 1.5 as "1.5" rather than
        // with trailing digits.
        case 0x3E:
        case 0x6D: {
            double d = 0;
            std::memcpy(&d, data.data(), sizeof d);
            char text[40];
            std::snprintf(text, sizeof text, "%.15g", d);
            return text;
        }
        // "days:ticks": the first four bytes are signed days and the rest are unsigned ticks, e.g.
        // 10 00 00 00 2C 01 00 00 gives "16:300".
        case 0x3D:
        case 0x6F:
            return std::to_string(SignedLittleEndian(data.first(4))) + ":" +
                   std::to_string(static_cast<uint32_t>(SignedLittleEndian(data.subspan(4))));
        default:
            return Text(type, data);
    }
}

// Consumes one value of column type c and returns its text. Types with a one-byte length and the
// four-byte variant are handled first. All other types use either the chunked form, marked by
// maxLength 0xFFFF, or a two-byte length where 0xFFFF means NULL.
std::string ReadValue(ByteReader& r, const ColumnType& c) {
    switch (c.type) {
        case 0x26:
        case 0x68:
        case 0x6D:
        case 0x6F: {
            // A zero length byte stands for NULL in these types.
            const uint8_t size = r.U8();
            if (size == 0) {
                return "NULL";
            }
            const auto data = r.Bytes(size);
            // Type 0x68 always prints its first byte, so a one-byte value 01 reads as "1".
            return c.type == 0x68 ? std::to_string(data[0]) : FixedValue(c.type, data);
        }
        // The value starts with a four-byte length, then its base type, a property-length byte and
        // those properties, which are skipped. For bytes 38 00 07 00 00 00 the base is 0x38 and
        // the text is "7".
        case 0x62: {
            const uint32_t size = r.U32();
            if (size == 0) {
                return "NULL";
            }
            ByteReader v(r.Bytes(size));
            const uint8_t base = v.U8();
            v.Skip(v.U8());
            return FixedValue(base, v.Bytes(v.Remaining()));
        }
        default:
            break;
    }
    // The chunked form: an eight-byte total where all ones means NULL, then chunks each led by a
    // four-byte size and ended by a zero size. For total 6, chunks "a\0" and "b\0c\0" and a zero
    // terminator, a UTF-16 column gives "abc".
    if (c.maxLength == 0xFFFF) {  // PLP
        const uint64_t total = r.U64();
        if (total == ~uint64_t{0}) {
            return "NULL";
        }
        std::vector<uint8_t> data;
        for (uint32_t chunk; (chunk = r.U32()) != 0;) {
            const auto part = r.Bytes(chunk);
            data.insert(data.end(), part.begin(), part.end());
        }
        // The chunks must add up exactly to the announced total; any difference throws.
        if (data.size() != total) {
            throw std::runtime_error("test client: PLP length mismatch");
        }
        return Text(c.type, data);
    }
    const uint16_t size = r.U16();
    if (size == 0xFFFF) {
        return "NULL";
    }
    return Text(c.type, r.Bytes(size));
}

// The body is bounded by its two-byte length, so fields after the text are skipped with it. Inside
// the body the byte between the number and the severity is read and dropped.
DecodedReply::Message ReadMessageToken(ByteReader& r) {
    const uint16_t length = r.U16();
    ByteReader body(r.Bytes(length));
    DecodedReply::Message m;
    m.number = static_cast<int32_t>(body.U32());
    body.U8();
    m.severity = body.U8();
    m.text = body.UsVarchar();
    return m;
}

// Eight header bytes: type, a status whose bit 0 marks the last packet, the big-endian packet
// length including the header, two zero bytes (the place ReadMessage reads the spid from), the
// packet id and a zero.
void WriteHeader(std::vector<uint8_t>& out, uint8_t type, bool last, size_t length,
                 uint8_t packetId) {
    const uint8_t header[8] = {type,
                               static_cast<uint8_t>(last ? 1 : 0),
                               static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length),
                               0,
                               0,
                               packetId,
                               0};
    out.insert(out.end(), header, header + 8);
}

}  // namespace

// Walks tokens until the span is used up. Column types from the most recent metadata token (0x81)
// drive every later row token. A token it does not know throws, because its length is unknown and
// the rest of the stream could not be read.
DecodedReply DecodeTokens(std::span<const uint8_t> tokens) {
    DecodedReply reply;
    ByteReader r(tokens);
    std::vector<ColumnType> types;
    while (!r.AtEnd()) {
        const uint8_t token = r.U8();
        switch (token) {
            case 0x81: {
                const uint16_t count = r.U16();
                // A new metadata token replaces the column names and types, while rows already
                // decoded stay in reply.rows.
                types.clear();
                reply.columns.clear();
                for (uint16_t i = 0; i < count; ++i) {
                    // Six bytes before each column's type description are skipped; only the type
                    // and the name are kept.
                    r.Skip(4 + 2);
                    types.push_back(ReadTypeInfo(r));
                    reply.columns.push_back(r.BVarchar());
                }
                break;
            }
            // A row holds one value per current column type, so a row token before any metadata
            // yields an empty row.
            case 0xD1: {
                std::vector<std::string> row;
                for (const ColumnType& type : types) {
                    row.push_back(ReadValue(r, type));
                }
                reply.rows.push_back(std::move(row));
                break;
            }
            // These three tokens share one layout: a status, two skipped bytes, then an eight-byte
            // row count.
            case 0xFD:
            case 0xFE:
            case 0xFF: {
                DecodedReply::Done done;
                done.token = token;
                done.status = r.U16();
                r.U16();
                done.count = r.U64();
                reply.dones.push_back(done);
                break;
            }
            case 0xAA:
                reply.errors.push_back(ReadMessageToken(r));
                break;
            case 0xAB:
                reply.infos.push_back(ReadMessageToken(r));
                break;
            // Only the presence of this token is recorded; its body is skipped by its two-byte
            // length.
            case 0xAD:
                reply.loginAck = true;
                r.Skip(r.U16());
                break;
            // Only change type 4 is kept, and only its first string (the new value). Other change
            // types are skipped because the body is bounded by its length.
            case 0xE3: {
                ByteReader body(r.Bytes(r.U16()));
                if (body.U8() == 4) {
                    reply.packetSizeChange = body.BVarchar();
                }
                break;
            }
            case 0x79:
                reply.returnStatuses.push_back(static_cast<int32_t>(r.U32()));
                break;
            // A two-byte field is skipped, then the name. The 1+4+2 skipped bytes precede the type
            // description, and the value is decoded like a column value.
            case 0xAC: {
                r.U16();
                std::string name = r.BVarchar();
                r.Skip(1 + 4 + 2);
                const ColumnType type = ReadTypeInfo(r);
                reply.returnValues.emplace_back(std::move(name), ReadValue(r, type));
                break;
            }
            default:
                throw std::runtime_error("test client: unexpected token " + std::to_string(token));
        }
    }
    return reply;
}

TdsTestClient::TdsTestClient(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("test client: cannot connect to port " + std::to_string(port));
    }
    timeval timeout{static_cast<time_t>(kReadTimeout.count()), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

// fd_ stays -1 only when no socket was made, so close runs only on a real descriptor.
TdsTestClient::~TdsTestClient() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// send may write only part of the buffer, so it loops. MSG_NOSIGNAL makes a peer that has closed
// the connection produce a failed send and a throw instead of SIGPIPE.
void TdsTestClient::SendRaw(std::span<const uint8_t> bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            throw std::runtime_error("test client: send failed");
        }
        sent += static_cast<size_t>(n);
    }
}

// Example with packetSize_ 4096 and a 10000-byte payload: chunk 4088, so three packets of 4088,
// 4088 and 1824 payload bytes, ids 1 to 3, with only the third marked last. The do-while still
// sends one header-only packet for an empty payload.
void TdsTestClient::SendMessage(uint8_t type, std::span<const uint8_t> payload) {
    const size_t chunk = packetSize_ - 8;
    std::vector<uint8_t> wire;
    uint8_t packetId = 1;
    size_t offset = 0;
    do {
        const size_t size = std::min(chunk, payload.size() - offset);
        const bool last = offset + size == payload.size();
        // The length passed includes the eight header bytes. packetId is a uint8_t, so it wraps
        // after 255.
        WriteHeader(wire, type, last, size + 8, packetId++);
        wire.insert(wire.end(), payload.begin() + static_cast<ptrdiff_t>(offset),
                    payload.begin() + static_cast<ptrdiff_t>(offset + size));
        offset += size;
    } while (offset < payload.size());
    SendRaw(wire);
}

// The header must arrive in full before its length is known, hence the inner loop. headers
// receives the spid of the last packet read, the packet count and the largest packet length
// including headers.
std::vector<uint8_t> TdsTestClient::ReadMessage(DecodedReply& headers) {
    std::vector<uint8_t> payload;
    for (;;) {
        uint8_t header[8];
        size_t got = 0;
        while (got < sizeof header) {
            const ssize_t n = ::recv(fd_, header + got, sizeof header - got, 0);
            if (n <= 0) {
                throw std::runtime_error("test client: connection closed or timed out");
            }
            got += static_cast<size_t>(n);
        }
        // The header's length is big-endian and counts the eight header bytes, so length - 8
        // payload bytes follow.
        const size_t length = static_cast<size_t>((header[2] << 8) | header[3]);
        headers.spid = static_cast<uint16_t>((header[4] << 8) | header[5]);
        ++headers.packets;
        headers.largestPacket = std::max(headers.largestPacket, length);
        const size_t offset = payload.size();
        payload.resize(offset + length - 8);
        got = 0;
        while (got < length - 8) {
            const ssize_t n = ::recv(fd_, payload.data() + offset + got, length - 8 - got, 0);
            if (n <= 0) {
                throw std::runtime_error("test client: connection closed inside a packet");
            }
            got += static_cast<size_t>(n);
        }
        // Status bit 0 ends the message; otherwise the next packet's payload is appended to the
        // same buffer.
        if (header[1] & 0x01) {
            return payload;
        }
    }
}

// DecodeTokens builds a fresh DecodedReply, so the header figures collected by ReadMessage are
// copied into it afterwards.
DecodedReply TdsTestClient::ReadReply() {
    DecodedReply headers;
    const std::vector<uint8_t> payload = ReadMessage(headers);
    DecodedReply reply = DecodeTokens(payload);
    reply.spid = headers.spid;
    reply.packets = headers.packets;
    reply.largestPacket = headers.largestPacket;
    return reply;
}

// Reads and throws away anything the server sends until recv reports an orderly close (0) or an
// error, which both count as closed. A poll timeout loops back to the deadline check, which then
// returns false.
bool TdsTestClient::WaitClosed(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd pfd{fd_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        uint8_t buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return true;
        }
    }
}

// Sends the prelogin message and drops its answer, then builds the login message. Each string
// field is recorded as a byte offset and a length in UTF-16 units. The returned reply is the
// server's answer to the login.
DecodedReply TdsTestClient::Login(const std::string& user, const std::string& password,
                                  uint32_t packetSize) {
    // PRELOGIN: VERSION and ENCRYPTION (off).
    const uint8_t prelogin[] = {0x00, 0x00, 0x0B, 0x00, 0x06, 0x01, 0x00, 0x11, 0x00,
                                0x01, 0xFF, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    SendMessage(0x12, prelogin);
    DecodedReply ignored;
    ReadMessage(ignored);

    const std::u16string host = u"protocol-test-host";
    const std::u16string userName = TextCodec::Utf8ToUtf16(user);
    std::u16string pass = TextCodec::Utf8ToUtf16(password);
    const std::u16string app = u"protocol-test";
    const std::u16string server = u"127.0.0.1";
    const std::u16string library = u"test";
    const std::u16string database = u"master";

    ByteWriter data;
    std::vector<std::pair<uint16_t, uint16_t>> fields;
    // 94 is the size of the fixed part written below: 24 bytes of U32s, four single bytes, two
    // U32s, nine offset/length pairs (36), six id bytes, three more pairs (12) and a final U32.
    uint16_t offset = 94;
    auto add = [&](const std::u16string& text, bool obfuscate) {
        fields.emplace_back(offset, static_cast<uint16_t>(text.size()));
        for (const char16_t unit : text) {
            for (uint8_t b : {static_cast<uint8_t>(unit), static_cast<uint8_t>(unit >> 8)}) {
                if (obfuscate) {
                    // The password bytes have their nibbles swapped and are then XORed with 0xA5,
                    // e.g. 0x61 becomes 0x16, then 0xB3.
                    b = static_cast<uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5);
                }
                data.U8(b);
            }
        }
        offset = static_cast<uint16_t>(offset + text.size() * 2);
    };
    add(host, false);
    add(userName, false);
    add(pass, true);
    add(app, false);
    add(server, false);
    // These two slots carry offset 0 and length 0 and add no data, so the field order stays fixed.
    fields.emplace_back(0, 0);  // extension
    add(library, false);
    fields.emplace_back(0, 0);  // language
    add(database, false);

    ByteWriter login;
    login.U32(static_cast<uint32_t>(94 + data.Size()));
    // Login7Test reads this same value as TdsVersion::V7_4.
    login.U32(0x74000004);
    login.U32(packetSize);
    login.U32(7);
    // The slot Login7Test reads back as clientPid.
    login.U32(static_cast<uint32_t>(::getpid()));
    login.U32(0);
    login.U8(0xE0);
    login.U8(0x03);
    login.U8(0);
    login.U8(0);
    login.U32(0);
    login.U32(0x0409);
    for (const auto& [fieldOffset, length] : fields) {
        login.U16(fieldOffset);
        login.U16(length);
    }
    login.Fill(6, 0);   // client id
    // After the nine strings, offset points at the end of the data; the three empty fields take
    // that offset with length 0.
    login.U16(offset);  // SSPI
    login.U16(0);
    login.U16(offset);  // attach db file
    login.U16(0);
    login.U16(offset);  // change password
    login.U16(0);
    login.U32(0);  // long SSPI
    login.Bytes(data.Data());
    SendMessage(0x10, login.Data());
    DecodedReply reply = ReadReply();
    // Later SendMessage calls split at the size the server announced. std::stoul throws if the
    // announced value is not a number.
    if (!reply.packetSizeChange.empty()) {
        packetSize_ = static_cast<uint32_t>(std::stoul(reply.packetSizeChange));
    }
    return reply;
}

void TdsTestClient::SendBatch(const std::string& sql) {
    ByteWriter batch;
    // ALL_HEADERS: a total of 22 bytes is its own four plus one 18-byte header, which is four
    // length bytes, the two-byte type 2, eight zero bytes and the four-byte value 1.
    batch.U32(22);  // ALL_HEADERS with the transaction descriptor header
    batch.U32(18);
    batch.U16(2);
    batch.U64(0);
    batch.U32(1);
    // The SQL text has no length prefix; it runs to the end of the message.
    batch.Utf16(TextCodec::Utf8ToUtf16(sql));
    SendMessage(0x01, batch.Data());
}

// Writes the same headers as SendBatch, then 0xFFFF and the procedure id, which selects a
// procedure by number (RpcRequestTest reads 15 this way as sp_unprepare), then two zero option
// bytes.
void TdsTestClient::SendRpc(uint16_t procId, const std::vector<Parameter>& parameters) {
    ByteWriter rpc;
    rpc.U32(22);
    rpc.U32(18);
    rpc.U16(2);
    rpc.U64(0);
    rpc.U32(1);
    rpc.U16(0xFFFF);
    rpc.U16(procId);
    rpc.U16(0);
    for (const Parameter& p : parameters) {
        rpc.BVarchar(p.name);
        // The status byte: 1 marks an output parameter.
        rpc.U8(p.output ? 1 : 0);
        if (p.text) {
            const std::u16string text = TextCodec::Utf8ToUtf16(*p.text);
            rpc.U8(0xE7);
            // 8000 is the maximum in bytes, i.e. 4000 UTF-16 units; the five collation bytes
            // follow, then the value's length in bytes.
            rpc.U16(8000);
            const uint8_t collation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};
            rpc.Bytes(collation);
            rpc.U16(static_cast<uint16_t>(text.size() * 2));
            rpc.Utf16(text);
        } else {
            // An int parameter with maximum length 4; the length byte that follows is 4 with a
            // value or 0 for NULL.
            rpc.U8(0x26);
            rpc.U8(4);
            if (p.number) {
                rpc.U8(4);
                rpc.I32(*p.number);
            } else {
                rpc.U8(0);
            }
        }
    }
    SendMessage(0x03, rpc.Data());
}

// An empty payload still goes out as one eight-byte header with the last-packet bit set.
void TdsTestClient::SendAttention() {
    SendMessage(0x06, {});
}

}  // namespace qsim::test
