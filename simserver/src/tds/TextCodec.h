#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qsim {

// Conversions between the UTF-8 text of the model and the encodings on the wire: UTF-16LE for
// the N types and names, Windows-1252 for the 8-bit types (SQL_Latin1_General_CP1_CI_AS).
// Malformed input never throws: it becomes U+FFFD (or '?' in Windows-1252).
class TextCodec {
public:
    static std::u16string Utf8ToUtf16(std::string_view utf8);
    static std::string Utf16ToUtf8(std::u16string_view utf16);
    // Little-endian UTF-16 bytes as they come off the wire; an odd last byte is dropped.
    static std::string Utf16LeBytesToUtf8(std::span<const uint8_t> bytes);
    static std::string Utf8ToCp1252(std::string_view utf8);
    static std::string Cp1252ToUtf8(std::string_view cp1252);
};

}  // namespace qsim
