/*
 * Writes TDS reply tokens into a shared ByteWriter. Tokens with a 16-bit length write a zero
 * placeholder, fill the body, then patch the length. Done remembers where its status sits so that
 * the next Begin can OR in DONE_MORE, which is why every token must start through Begin.
 */
#include "tds/TokenWriter.h"

#include "tds/ColumnEncoder.h"
#include "tds/TextCodec.h"

namespace qsim {
namespace {

// SQL Server's messages are at most 2047 characters; keep well inside the 16-bit token length.
constexpr size_t kMaxMessageChars = 4000;

}  // namespace

ByteWriter& TokenWriter::Begin(uint8_t token) {
    // For example, a DONE written with Count (0x10) and followed by any token has its status
    // patched to 0x11. Only the most recent DONE stays open.
    if (openDoneStatus_) {
        out_.PatchOrU16(*openDoneStatus_, DoneStatus::More);
        openDoneStatus_.reset();
    }
    out_.U8(token);
    return out_;
}

void TokenWriter::LoginAck(uint32_t tdsVersion, std::string_view programName) {
    Begin(Token::LoginAck);
    const size_t lengthAt = out_.Size();
    out_.U16(0);
    out_.U8(1);  // interface: T-SQL
    out_.U32BE(tdsVersion);
    out_.BVarchar(programName);
    const uint8_t version[4] = {16, 0, 0x10, 0x1D};  // 16.0.4125
    out_.Bytes(version);
    // The length excludes its own two bytes: a placeholder at offset 100 with the writer at 130
    // gives 28.
    out_.PatchU16(lengthAt, static_cast<uint16_t>(out_.Size() - lengthAt - 2));
}

void TokenWriter::EnvChange(uint8_t type, std::string_view newValue, std::string_view oldValue) {
    Begin(Token::EnvChange);
    const size_t lengthAt = out_.Size();
    out_.U16(0);
    out_.U8(type);
    out_.BVarchar(newValue);
    out_.BVarchar(oldValue);
    out_.PatchU16(lengthAt, static_cast<uint16_t>(out_.Size() - lengthAt - 2));
}

void TokenWriter::CollationChange() {
    Begin(Token::EnvChange);
    // The length is fixed: the type byte, the new value's length byte, the five collation bytes
    // and the empty old value's length byte, 8 in all.
    out_.U16(1 + 1 + sizeof kServerCollation + 1);
    out_.U8(EnvChangeType::Collation);
    out_.U8(sizeof kServerCollation);
    out_.Bytes(kServerCollation);
    out_.U8(0);  // no old value
}

void TokenWriter::Message(const SqlMessage& message) {
    Begin(message.severity > 10 ? Token::Error : Token::Info);
    const size_t lengthAt = out_.Size();
    out_.U16(0);
    out_.I32(message.number);
    out_.U8(message.state);
    out_.U8(message.severity);
    std::u16string text = TextCodec::Utf8ToUtf16(message.text);
    // The limit counts UTF-16 units, and the count written below is in characters, not bytes.
    if (text.size() > kMaxMessageChars) {
        text.resize(kMaxMessageChars);
    }
    out_.U16(static_cast<uint16_t>(text.size()));
    out_.Utf16(text);
    out_.BVarchar(serverName_);
    out_.BVarchar(message.procedure);
    out_.I32(message.line);
    out_.PatchU16(lengthAt, static_cast<uint16_t>(out_.Size() - lengthAt - 2));
}

void TokenWriter::Done(uint8_t token, uint16_t status, uint16_t command, uint64_t rowCount) {
    Begin(token);
    // Records the status offset so that the next Begin can set DONE_MORE.
    openDoneStatus_ = out_.Size();
    out_.U16(status);
    out_.U16(command);
    out_.U64(rowCount);
}

void TokenWriter::ReturnStatus(int32_t value) {
    Begin(Token::ReturnStatus);
    out_.I32(value);
}

void TokenWriter::ReturnValue(uint16_t ordinal, std::string_view name, const Value& value) {
    // The encoder is chosen before Begin, so if choosing it throws, nothing has been written and
    // no open DONE has been patched.
    const ColumnEncoder column = ColumnEncoder::ForValue(value);
    Begin(Token::ReturnValue);
    out_.U16(ordinal);
    out_.BVarchar(name);
    out_.U8(0x01);     // output parameter
    out_.U32(0);       // user type
    out_.U16(0x0001);  // nullable
    column.WriteTypeInfo(out_);
    column.WriteValue(out_, value);
}

}  // namespace qsim
