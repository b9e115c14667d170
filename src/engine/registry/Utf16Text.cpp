/*
 * Converts UTF-8 text to UTF-16 little-endian bytes. NextCodePoint decodes one value at a time and
 * turns a malformed byte into U+FFFD, and Utf8ToUtf16Le splits values above U+FFFF into surrogate
 * pairs.
 */
#include "engine/registry/Utf16Text.h"

#include <cstdint>

namespace quenvar {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the sequence at text[pos]; advances pos past it (one byte for a malformed sequence).
char32_t NextCodePoint(std::string_view text, size_t& pos) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(pos);
    size_t length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // C0 and C1 are excluded because they could only start overlong forms. For example, C3 A9
        // gives (0x03 << 6) | 0x29 = U+00E9.
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // A failed sequence consumes only its lead byte, and the rest are decoded again on their own,
    // so E2 82 at the end gives two U+FFFD.
    if (pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        uint8_t next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF that an F4 lead can reach, and surrogate
    // values.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return value;
}

void AppendUnit(std::string& out, char16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

}  // namespace

std::string Utf8ToUtf16Le(std::string_view text) {
    std::string out;
    // No input byte yields more than two output bytes, so this reserve holds the whole result.
    out.reserve(text.size() * 2);
    for (size_t pos = 0; pos < text.size();) {
        char32_t c = NextCodePoint(text, pos);
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 here, giving the units 0xD83D and 0xDE00.
            c -= 0x10000;
            AppendUnit(out, static_cast<char16_t>(0xD800 + (c >> 10)));
            AppendUnit(out, static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            AppendUnit(out, static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace quenvar
