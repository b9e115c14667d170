#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qsim::test {

// A decoded reply message, as far as the tests need it. Values are text: numbers in decimal,
// datetime as "days:ticks", binary as hex, NULL as "NULL".
struct DecodedReply {
    struct Done {
        uint8_t token = 0;
        uint16_t status = 0;
        uint64_t count = 0;
    };
    struct Message {
        int32_t number = 0;
        uint8_t severity = 0;
        std::string text;
    };
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<Done> dones;
    std::vector<Message> errors;
    std::vector<Message> infos;
    std::vector<int32_t> returnStatuses;
    std::vector<std::pair<std::string, std::string>> returnValues;  // name, value
    bool loginAck = false;
    std::string packetSizeChange;  // ENVCHANGE 4 new value
    // From the packet headers.
    uint16_t spid = 0;
    size_t packets = 0;
    size_t largestPacket = 0;
};

// A small TDS client over a raw socket, for what real client programs cannot do on demand:
// send an ATTENTION at a chosen moment, send malformed packets, look at packet headers and
// DONE flags.
class TdsTestClient {
public:
    explicit TdsTestClient(uint16_t port);
    ~TdsTestClient();
    TdsTestClient(const TdsTestClient&) = delete;
    TdsTestClient& operator=(const TdsTestClient&) = delete;

    // PRELOGIN and LOGIN7; returns the login reply.
    DecodedReply Login(const std::string& user, const std::string& password,
                       uint32_t packetSize = 4096);
    void SendBatch(const std::string& sql);
    // An RPC calling a procedure by id (10 = sp_executesql ...) with nvarchar / int parameters.
    struct Parameter {
        std::string name;
        std::optional<std::string> text;  // nvarchar(4000) when set
        std::optional<int32_t> number;    // int otherwise (NULL when neither)
        bool output = false;
    };
    void SendRpc(uint16_t procId, const std::vector<Parameter>& parameters);
    void SendAttention();
    void SendMessage(uint8_t type, std::span<const uint8_t> payload);
    void SendRaw(std::span<const uint8_t> bytes);

    // The next message from the server, decoded. Throws on time-out or when the server closed.
    DecodedReply ReadReply();
    // True when the server closes the connection within the timeout (data before is dropped).
    bool WaitClosed(std::chrono::milliseconds timeout);

private:
    std::vector<uint8_t> ReadMessage(DecodedReply& headers);

    int fd_ = -1;
    uint32_t packetSize_ = 4096;
};

// Decodes a token stream (exposed for the encoder tests).
DecodedReply DecodeTokens(std::span<const uint8_t> tokens);

}  // namespace qsim::test
