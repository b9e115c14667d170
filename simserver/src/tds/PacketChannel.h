#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qsim {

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
// message longer than kMaxMessageBytes is a ProtocolError; a failed socket is ConnectionLost.
class PacketChannel {
public:
    static constexpr uint32_t kDefaultPacketSize = 4096;
    static constexpr uint32_t kMinPacketSize = 512;
    static constexpr uint32_t kMaxPacketSize = 32767;
    static constexpr size_t kMaxMessageBytes = size_t{64} << 20;
    static constexpr size_t kHeaderSize = 8;

    explicit PacketChannel(int fd) : fd_(fd) {}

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

private:
    bool ReadExact(uint8_t* buffer, size_t size, bool eofAllowed);

    int fd_;
    uint32_t packetSize_ = kDefaultPacketSize;
    // Before login nothing is negotiated yet: accept anything a client may use.
    uint32_t incomingLimit_ = kMaxPacketSize;
    uint16_t spid_ = 0;
    uint8_t nextPacketId_ = 1;
};

}  // namespace qsim
