#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qsim {

// Builds an outgoing message: little-endian fields unless the name says BE.
class ByteWriter {
public:
    void U8(uint8_t value) { data_.push_back(value); }
    void U16(uint16_t value);
    void U16BE(uint16_t value);
    void U32(uint32_t value);
    void U32BE(uint32_t value);
    void U64(uint64_t value);
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void Bytes(std::span<const uint8_t> bytes);
    void Fill(size_t count, uint8_t value);
    // UTF-8 text as UTF-16LE; returns the number of code units written.
    size_t Utf16(std::u16string_view text);
    // B_VARCHAR / US_VARCHAR from UTF-8, cut to the largest length the field can carry.
    void BVarchar(std::string_view utf8);
    void UsVarchar(std::string_view utf8);

    // Overwrites a 16-bit / 8-bit field written earlier (lengths known only afterwards).
    void PatchU16(size_t position, uint16_t value);
    void PatchOrU16(size_t position, uint16_t bits);

    size_t Size() const { return data_.size(); }
    const std::vector<uint8_t>& Data() const { return data_; }
    std::vector<uint8_t> Take() { return std::move(data_); }

private:
    std::vector<uint8_t> data_;
};

}  // namespace qsim
