/*
 * Bounds-checked little-endian reads over a message span: each read first calls Require, which
 * throws ProtocolError naming the missing count and current offset, and only then advances pos_.
 */
#include "tds/ByteReader.h"

#include "tds/ProtocolError.h"
#include "tds/TextCodec.h"

namespace qsim {

void ByteReader::Require(size_t count) const {
    if (count > Remaining()) {
        throw ProtocolError("message too short: needs " + std::to_string(count) +
                            " more bytes at offset " + std::to_string(pos_));
    }
}

uint8_t ByteReader::U8() {
    Require(1);
    return data_[pos_++];
}

uint8_t ByteReader::PeekU8() const {
    Require(1);
    return data_[pos_];
}

uint16_t ByteReader::U16() {
    Require(2);
    const uint16_t value = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return value;
}

uint32_t ByteReader::U32() {
    Require(4);
    uint32_t value = 0;
    // Builds the value from the highest byte down, shifting left each time, so bytes 01 02 03 04
    // give 0x04030201.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | data_[pos_ + i];
    }
    pos_ += 4;
    return value;
}

uint64_t ByteReader::U64() {
    // The low word comes first on the wire, so the order of these two calls matters.
    const uint64_t low = U32();
    const uint64_t high = U32();
    return (high << 32) | low;
}

std::span<const uint8_t> ByteReader::Bytes(size_t count) {
    Require(count);
    auto result = data_.subspan(pos_, count);
    pos_ += count;
    return result;
}

void ByteReader::Skip(size_t count) {
    Require(count);
    pos_ += count;
}

std::string ByteReader::Utf16(size_t chars) {
    // Compared against Remaining() / 2 rather than chars * 2, so a huge count cannot overflow the
    // multiplication.
    if (chars > Remaining() / 2) {
        throw ProtocolError("text of " + std::to_string(chars) + " characters runs past the end");
    }
    return TextCodec::Utf16LeBytesToUtf8(Bytes(chars * 2));
}

std::string ByteReader::BVarchar() {
    return Utf16(U8());
}

std::string ByteReader::UsVarchar() {
    return Utf16(U16());
}

}  // namespace qsim
