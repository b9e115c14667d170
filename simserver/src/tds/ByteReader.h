#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qsim {

// Reads little-endian fields from a received message. Every read is bounds-checked and throws
// ProtocolError when the data is too short, so a malformed message can never read past its end.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    size_t Position() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ == data_.size(); }

    uint8_t U8();
    uint8_t PeekU8() const;
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    std::span<const uint8_t> Bytes(size_t count);
    void Skip(size_t count);

    // UTF-16LE text of `chars` code units, returned as UTF-8.
    std::string Utf16(size_t chars);
    // B_VARCHAR (one-byte length in characters) and US_VARCHAR (two-byte length).
    std::string BVarchar();
    std::string UsVarchar();

private:
    void Require(size_t count) const;

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

}  // namespace qsim
