/*
 * Frames TDS messages over a socket. ReadMessage reads 8-byte headers and bodies through
 * ReadExact, ReadSome and ReceiveSome, appending bodies until the end-of-message status bit. Send
 * cuts a payload into packets of the negotiated size. When a TLS session is set, ReadSome feeds it
 * ciphertext from the socket until it yields plaintext. The deadline, packet limit and message
 * limit are set by the caller and checked on every read, and a TLS session started with
 * firstPacketOnly is dropped after the next incoming packet and never used for sending.
 */
#include "tds/PacketChannel.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "tds/ProtocolError.h"
#include "tds/TlsSession.h"

namespace qsim {
namespace {

// Status bits in byte 1 of the packet header.
constexpr uint8_t kStatusEndOfMessage = 0x01;
constexpr uint8_t kStatusIgnore = 0x02;

}  // namespace

PacketChannel::PacketChannel(int fd) : fd_(fd) {}

PacketChannel::~PacketChannel() = default;

void PacketChannel::StartTls(std::unique_ptr<TlsSession> tls, bool firstPacketOnly) {
    tls_ = std::move(tls);
    tlsFirstPacketOnly_ = firstPacketOnly;
}

size_t PacketChannel::ReceiveSome(uint8_t* buffer, size_t size) {
    using Clock = std::chrono::steady_clock;
    for (;;) {
        if (deadline_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
            pollfd pfd{fd_, POLLIN, 0};
            // The remaining time is truncated to whole milliseconds, so 1 ms is added to make poll
            // wait at least until the deadline instead of waking just before it and spinning.
            const int ready =
                left.count() > 0 ? ::poll(&pfd, 1, static_cast<int>(left.count() + 1)) : 0;
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0 && Clock::now() >= *deadline_) {
                throw ProtocolError("no login within the login time-out");
            }
            // Waking early without data loops to recompute the time left; a readable socket falls
            // through to recv.
            if (ready <= 0) {
                continue;
            }
        }
        // recv returns 0 on an orderly close, which is passed up as the end of the stream.
        const ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n >= 0) {
            return static_cast<size_t>(n);
        }
        if (errno != EINTR) {
            throw ConnectionLost(std::string("receive failed: ") + std::strerror(errno));
        }
    }
}

size_t PacketChannel::ReadSome(uint8_t* buffer, size_t size) {
    if (!tls_) {
        return ReceiveSome(buffer, size);
    }
    for (;;) {
        // Plaintext the session already holds is returned first; the socket is read only when the
        // session has none.
        if (const size_t n = tls_->ReadPlain(buffer, size)) {
            return n;
        }
        uint8_t cipher[16384];
        const size_t n = ReceiveSome(cipher, sizeof cipher);
        // If the stream ends while the session yields no plaintext, that end is reported as 0.
        if (n == 0) {
            return 0;
        }
        tls_->PutCiphertext({cipher, n});
    }
}

// Returns false only when the stream ends before any byte and eofAllowed is set; an end part-way
// through the buffer always throws ConnectionLost.
bool PacketChannel::ReadExact(uint8_t* buffer, size_t size, bool eofAllowed) {
    size_t done = 0;
    while (done < size) {
        const size_t n = ReadSome(buffer + done, size - done);
        if (n > 0) {
            done += n;
        } else {
            if (done == 0 && eofAllowed) {
                return false;
            }
            throw ConnectionLost("connection closed in the middle of a packet");
        }
    }
    return true;
}

std::optional<TdsMessage> PacketChannel::ReadMessage() {
    TdsMessage message;
    bool first = true;
    for (;;) {
        uint8_t header[kHeaderSize];
        // Only the first header may meet end of stream, so a close between messages gives nullopt
        // while a close inside a message throws.
        if (!ReadExact(header, sizeof header, first)) {
            return std::nullopt;
        }
        const uint8_t type = header[0];
        const uint8_t status = header[1];
        // The length is big-endian and includes the header; for example 0x10 0x00 is 4096, leaving
        // a 4088-byte body.
        const size_t length = static_cast<size_t>((header[2] << 8) | header[3]);
        if (length < kHeaderSize || length > incomingLimit_) {
            throw ProtocolError("bad packet length " + std::to_string(length));
        }
        if (first) {
            message.type = type;
        } else if (type != message.type) {
            throw ProtocolError("packet type changed inside a message");
        }
        const size_t bodySize = length - kHeaderSize;
        // The limit is checked before the resize, so the payload never grows past the message
        // limit.
        if (message.payload.size() + bodySize > messageLimit_) {
            throw ProtocolError("message too large");
        }
        const size_t offset = message.payload.size();
        message.payload.resize(offset + bodySize);
        ReadExact(message.payload.data() + offset, bodySize, false);
        first = false;
        // This runs after the body is read, so exactly one packet goes through TLS and the next
        // read uses the plain socket.
        if (tls_ && tlsFirstPacketOnly_) {
            // ENCRYPT_OFF: the client encrypted its first login packet only.
            tls_.reset();
            tlsFirstPacketOnly_ = false;
        }
        // A single packet carrying the ignore bit marks the whole message as ignored.
        if (status & kStatusIgnore) {
            message.ignored = true;
        }
        if (status & kStatusEndOfMessage) {
            return message;
        }
    }
}

bool PacketChannel::WaitReadable(std::chrono::milliseconds timeout) {
    // Decrypted bytes held in the TLS session do not make the socket readable, so the session is
    // checked first.
    if (tls_ && tls_->HasPendingInput()) {
        return true;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd pfd{fd_, POLLIN, 0};
        // A negative time left is clamped to 0, so poll only checks readiness.
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        if (ready > 0) {
            return true;
        }
        if (ready == 0) {
            if (Clock::now() >= deadline) {
                return false;
            }
            continue;
        }
        if (errno != EINTR) {
            throw ConnectionLost(std::string("poll failed: ") + std::strerror(errno));
        }
    }
}

void PacketChannel::Send(uint8_t type, std::span<const uint8_t> payload) {
    const size_t chunk = packetSize_ - kHeaderSize;
    // For example, a 4096-byte packet size gives 4088-byte chunks, and 10000 bytes go out as 3
    // packets of 4088, 4088 and 1824. An empty payload still sends one header-only packet.
    const size_t packets = std::max<size_t>(1, (payload.size() + chunk - 1) / chunk);
    std::vector<uint8_t> wire;
    wire.reserve(payload.size() + packets * kHeaderSize);
    size_t offset = 0;
    for (size_t i = 0; i < packets; ++i) {
        const size_t size = std::min(chunk, payload.size() - offset);
        const size_t length = size + kHeaderSize;
        const bool last = i + 1 == packets;
        const uint8_t header[kHeaderSize] = {type,
                                             static_cast<uint8_t>(last ? kStatusEndOfMessage : 0),
                                             static_cast<uint8_t>(length >> 8),
                                             static_cast<uint8_t>(length),
                                             static_cast<uint8_t>(spid_ >> 8),
                                             static_cast<uint8_t>(spid_),
                                             nextPacketId_++,
                                             0};
        wire.insert(wire.end(), header, header + kHeaderSize);
        wire.insert(wire.end(), payload.begin() + static_cast<ptrdiff_t>(offset),
                    payload.begin() + static_cast<ptrdiff_t>(offset + size));
        offset += size;
    }
    // In first-packet-only mode only the client's login is encrypted, so replies go out in plain
    // text.
    if (tls_ && !tlsFirstPacketOnly_) {
        SendBytes(tls_->Encrypt(wire));
    } else {
        SendBytes(wire);
    }
}

void PacketChannel::SendBytes(std::span<const uint8_t> bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE; a return of 0 simply retries.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            throw ConnectionLost(std::string("send failed: ") + std::strerror(errno));
        }
    }
}

void PacketChannel::SetPacketSize(uint32_t size) {
    // Out-of-range sizes are clamped, for example 65536 to 32767. The incoming limit drops from
    // the pre-login maximum to the negotiated size.
    packetSize_ = std::clamp(size, kMinPacketSize, kMaxPacketSize);
    incomingLimit_ = packetSize_;
}

}  // namespace qsim
