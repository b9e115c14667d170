#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qsim {

class TlsSession;

namespace PacketType {
constexpr uint8_t SqlBatch = 0x01;
constexpr uint8_t Rpc = 0x03;
constexpr uint8_t TabularResult = 0x04;
constexpr uint8_t Attention = 0x06;
constexpr uint8_t BulkLoad = 0x07;
constexpr uint8_t TransactionManager = 0x0E;
constexpr uint8_t Login7 = 0x10;
constexpr uint8_t Sspi = 0x11;
constexpr uint8_t PreLogin = 0x12;
}  // namespace PacketType

// One client message, reassembled from its packets.
struct TdsMessage {
    uint8_t type = 0;
    std::vector<uint8_t> payload;
    bool ignored = false;  // the client cancelled it while sending (status bit 0x02)
};

// Splits outgoing messages into packets and reassembles incoming ones on a connected socket.
// The socket stays owned by the caller. Reads are bounded: a packet longer than the limit or a
// message longer than the message limit is a ProtocolError; a failed socket is ConnectionLost.
// With TLS started, the packets travel inside TLS records on the socket.
class PacketChannel {
public:
    static constexpr uint32_t kDefaultPacketSize = 4096;
    static constexpr uint32_t kMinPacketSize = 512;
    static constexpr uint32_t kMaxPacketSize = 32767;
    static constexpr size_t kMaxMessageBytes = size_t{64} << 20;
    // Until the login is done a message may not be larger than this: PRELOGIN and LOGIN7 are
    // small, and a connection that has not logged in must not make the server hold 64 MB.
    static constexpr size_t kMaxLoginMessageBytes = size_t{64} << 10;
    static constexpr size_t kHeaderSize = 8;

    explicit PacketChannel(int fd);
    ~PacketChannel();
    PacketChannel(const PacketChannel&) = delete;
    PacketChannel& operator=(const PacketChannel&) = delete;

    // The next whole message; nullopt when the peer closed the connection between messages.
    std::optional<TdsMessage> ReadMessage();
    // Waits for input (or the peer closing) up to the timeout; false when the time ran out.
    bool WaitReadable(std::chrono::milliseconds timeout);
    // Sends one message of the given type, split at the packet size.
    void Send(uint8_t type, std::span<const uint8_t> payload);

    // The negotiated packet size: outgoing packets use it and incoming ones may not exceed it.
    void SetPacketSize(uint32_t size);
    uint32_t PacketSize() const { return packetSize_; }
    // Goes into every outgoing packet header; clients take the session's spid from there.
    void SetSpid(uint16_t spid) { spid_ = spid; }
    // The largest message accepted from now on.
    void SetMessageLimit(size_t bytes) { messageLimit_ = bytes; }
    // Reads that have not completed by the deadline throw ProtocolError (the login time-out);
    // nullopt: no deadline.
    void SetDeadline(std::optional<std::chrono::steady_clock::time_point> deadline) {
        deadline_ = deadline;
    }
    // From now on the packets travel inside this TLS session (its handshake is done). With
    // firstPacketOnly (ENCRYPT_OFF: only the login is encrypted) the next incoming packet is
    // the last one read through TLS, and the channel is plain again afterwards.
    void StartTls(std::unique_ptr<TlsSession> tls, bool firstPacketOnly);
    bool Encrypted() const { return tls_ != nullptr; }

private:
    bool ReadExact(uint8_t* buffer, size_t size, bool eofAllowed);
    // Some bytes of the TDS stream (decrypted with TLS); 0 at the end of the stream.
    size_t ReadSome(uint8_t* buffer, size_t size);
    // Some bytes from the socket, within the deadline; 0 at the end of the stream.
    size_t ReceiveSome(uint8_t* buffer, size_t size);
    void SendBytes(std::span<const uint8_t> bytes);

    int fd_;
    uint32_t packetSize_ = kDefaultPacketSize;
    // Before login nothing is negotiated yet: accept anything a client may use.
    uint32_t incomingLimit_ = kMaxPacketSize;
    size_t messageLimit_ = kMaxMessageBytes;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::unique_ptr<TlsSession> tls_;
    bool tlsFirstPacketOnly_ = false;
    uint16_t spid_ = 0;
    uint8_t nextPacketId_ = 1;
};

}  // namespace qsim
