#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/SqlValues.h"
#include "tds/ByteWriter.h"

namespace qsim {

namespace Token {
constexpr uint8_t ColMetadata = 0x81;
constexpr uint8_t Row = 0xD1;
constexpr uint8_t ReturnStatus = 0x79;
constexpr uint8_t ReturnValue = 0xAC;
constexpr uint8_t Error = 0xAA;
constexpr uint8_t Info = 0xAB;
constexpr uint8_t LoginAck = 0xAD;
constexpr uint8_t EnvChange = 0xE3;
constexpr uint8_t Done = 0xFD;
constexpr uint8_t DoneProc = 0xFE;
constexpr uint8_t DoneInProc = 0xFF;
}  // namespace Token

namespace DoneStatus {
constexpr uint16_t Final = 0x00;
constexpr uint16_t More = 0x01;
constexpr uint16_t Error = 0x02;
constexpr uint16_t Count = 0x10;
constexpr uint16_t Attention = 0x20;
}  // namespace DoneStatus

namespace EnvChangeType {
constexpr uint8_t Database = 1;
constexpr uint8_t Language = 2;
constexpr uint8_t PacketSize = 4;
constexpr uint8_t Collation = 7;
}  // namespace EnvChangeType

// The collation of the simulated server, SQL_Latin1_General_CP1_CI_AS, as five wire bytes.
inline constexpr uint8_t kServerCollation[5] = {0x09, 0x04, 0xD0, 0x00, 0x34};

// Appends tokens to one reply. It keeps the rule that clients depend on: a DONE, DONEPROC or
// DONEINPROC that is followed by any further token in the same reply carries DONE_MORE.
class TokenWriter {
public:
    TokenWriter(ByteWriter& out, std::string serverName)
        : out_(out), serverName_(std::move(serverName)) {}

    // Starts a token of the given type and returns the buffer for its body.
    ByteWriter& Begin(uint8_t token);

    void LoginAck(uint32_t tdsVersion, std::string_view programName);
    void EnvChange(uint8_t type, std::string_view newValue, std::string_view oldValue);
    void CollationChange();
    // INFO for severity 10 and below, ERROR above.
    void Message(const SqlMessage& message);
    void Done(uint8_t token, uint16_t status, uint16_t command, uint64_t rowCount);
    void ReturnStatus(int32_t value);
    void ReturnValue(uint16_t ordinal, std::string_view name, const Value& value);

    const std::string& ServerName() const { return serverName_; }

private:
    ByteWriter& out_;
    std::string serverName_;
    std::optional<size_t> openDoneStatus_;
};

}  // namespace qsim
