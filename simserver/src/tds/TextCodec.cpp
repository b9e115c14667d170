/*
 * Converts text between the model's UTF-8 and the wire encodings. The UTF-16 conversions are
 * passed straight to the quenvar platform helpers. Windows-1252 is handled here, with a table for
 * the 32 bytes 0x80..0x9F. Every other byte below 0x100 maps to the same code point in both
 * directions, so only that block needs a lookup.
 */
#include "tds/TextCodec.h"

#include <array>

#include "platform/Utf16Text.h"

namespace qsim {
namespace {

// Used in place of the table's five gaps when decoding Windows-1252, so an unassigned byte still
// yields a valid UTF-8 character.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 0x80..0x9F; 0 marks the five unassigned positions.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::u16string TextCodec::Utf8ToUtf16(std::string_view utf8) {
    return quenvar::Utf8ToUtf16(utf8);
}

std::string TextCodec::Utf16ToUtf8(std::u16string_view utf16) {
    return quenvar::Utf16ToUtf8(utf16);
}

// The span is reinterpreted as chars without copying, so the helper receives the raw little-endian
// byte pairs.
std::string TextCodec::Utf16LeBytesToUtf8(std::span<const uint8_t> bytes) {
    return quenvar::Utf16LeToUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TextCodec::Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    // The loop ends only because NextUtf8CodePoint moves pos past each code point it returns.
    while (pos < utf8.size()) {
        const char32_t cp = quenvar::NextUtf8CodePoint(utf8, pos);
        // ASCII and U+00A0..U+00FF share their byte values with Windows-1252, so for example
        // U+00E9 is written as the single byte 0xE9.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        char mapped = '?';
        // Any other code point is looked up by value, and its table index i gives the byte: a
        // match at index 3 becomes 0x83, and no match leaves '?'.
        for (size_t i = 0; i < kCp1252High.size(); ++i) {
            if (kCp1252High[i] != 0 && kCp1252High[i] == cp) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

std::string TextCodec::Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (const char ch : cp1252) {
        const auto byte = static_cast<unsigned char>(ch);
        char32_t cp = byte;
        // Only 0x80..0x9F differ from Latin-1. A zero entry (an unassigned byte) becomes U+FFFD
        // rather than a NUL.
        if (byte >= 0x80 && byte <= 0x9F) {
            cp = kCp1252High[byte - 0x80] != 0 ? kCp1252High[byte - 0x80] : kReplacement;
        }
        quenvar::AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace qsim
