/*
 * Appends fields to a growing byte vector, little-endian unless the method is a big-endian
 * variant. Text arrives as UTF-8 and is converted to UTF-16 code units before it is written. The
 * Patch methods rewrite bytes already appended once a later length or flag is known.
 */
#include "tds/ByteWriter.h"

#include <algorithm>

#include "tds/TextCodec.h"

namespace qsim {

void ByteWriter::U16(uint16_t value) {
    data_.push_back(static_cast<uint8_t>(value));
    data_.push_back(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::U16BE(uint16_t value) {
    data_.push_back(static_cast<uint8_t>(value >> 8));
    data_.push_back(static_cast<uint8_t>(value));
}

void ByteWriter::U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        data_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void ByteWriter::U32BE(uint32_t value) {
    for (int i = 3; i >= 0; --i) {
        data_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void ByteWriter::U64(uint64_t value) {
    // Writes the low 32 bits first, matching ByteReader::U64.
    U32(static_cast<uint32_t>(value));
    U32(static_cast<uint32_t>(value >> 32));
}

void ByteWriter::Bytes(std::span<const uint8_t> bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

void ByteWriter::Fill(size_t count, uint8_t value) {
    data_.insert(data_.end(), count, value);
}

size_t ByteWriter::Utf16(std::u16string_view text) {
    data_.reserve(data_.size() + 2 * text.size());
    for (const char16_t unit : text) {
        U16(static_cast<uint16_t>(unit));
    }
    return text.size();
}

void ByteWriter::BVarchar(std::string_view utf8) {
    std::u16string text = TextCodec::Utf8ToUtf16(utf8);
    // Counts UTF-16 code units, not characters: a 300-unit string keeps its first 255 units, and
    // the length byte says 255.
    text.resize(std::min<size_t>(text.size(), 0xFF));
    U8(static_cast<uint8_t>(text.size()));
    Utf16(text);
}

void ByteWriter::UsVarchar(std::string_view utf8) {
    std::u16string text = TextCodec::Utf8ToUtf16(utf8);
    text.resize(std::min<size_t>(text.size(), 0xFFFF));
    U16(static_cast<uint16_t>(text.size()));
    Utf16(text);
}

void ByteWriter::PatchU16(size_t position, uint16_t value) {
    // at() throws std::out_of_range for a position that was never written.
    data_.at(position) = static_cast<uint8_t>(value);
    data_.at(position + 1) = static_cast<uint8_t>(value >> 8);
}

void ByteWriter::PatchOrU16(size_t position, uint16_t bits) {
    // Reads the stored little-endian value and ORs in bits, so 0x0001 with bits 0x0010 becomes
    // 0x0011.
    const uint16_t old = static_cast<uint16_t>(data_.at(position) | (data_.at(position + 1) << 8));
    PatchU16(position, static_cast<uint16_t>(old | bits));
}

}  // namespace qsim
