/*
 * Converts text between UTF-8, UTF-16 code units and UTF-16 little-endian bytes. Every conversion
 * from UTF-8 goes through DecodeUtf8, which accepts only well-formed sequences. Each byte it
 * rejects is handled alone: as U+FFFD, or under KeepBytes as a lone surrogate that Utf16ToUtf8
 * turns back into the same byte. The little-endian functions wrap Utf8ToUtf16 and Utf16ToUtf8 and
 * only add the byte packing.
 */
#include "platform/Utf16Text.h"

#include <cstdint>

namespace quenvar {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not well formed
// (overlong forms, surrogates and values above U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the sequence length, its remaining bits start cp, and minimum
    // is the smallest value that length may carry, so overlong forms are rejected: C0 80 builds cp
    // 0, below 0x80, and gives 0.
    size_t length;
    char32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        // Continuation bytes (10xxxxxx) and F8..FF cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed instead of being read past the
    // end.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives ((0x2 << 6 | 0x02) << 6) | 0x2C =
        // 0x20AC.
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        // Above U+FFFF the value is split into a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
        // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

char32_t NextUtf8CodePoint(std::string_view text, size_t& pos) {
    char32_t cp = 0;
    // pos must be below text.size(), since DecodeUtf8 reads text[pos] unchecked; a malformed byte
    // still advances pos by one, so a loop over the text always ends.
    const size_t length = DecodeUtf8(text, pos, cp);
    pos += length == 0 ? 1 : length;
    return length == 0 ? kReplacement : cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Each branch takes the shortest form for cp, so the output is never overlong; the lead byte's
    // marker bits (C0, E0, F0) give the number of continuation bytes.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8, InvalidUtf8 policy) {
    std::u16string out;
    // One unit per input byte is an upper bound: a sequence of n bytes yields at most n units.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        size_t length = DecodeUtf8(utf8, i, cp);
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            // A rejected byte is always 0x80 or above, since every ASCII byte decodes, so
            // KeepBytes yields U+DC80..U+DCFF, the range Utf16ToUtf8 maps back; byte 0xFF becomes
            // U+DCFF.
            AppendUtf16(out, policy == InvalidUtf8::KeepBytes ? 0xDC00 + byte : kReplacement);
            ++i;
        } else {
            AppendUtf16(out, cp);
            i += length;
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16, InvalidUtf8 policy) {
    std::string out;
    out.reserve(utf16.size());
    for (size_t k = 0; k < utf16.size(); ++k) {
        const char32_t unit = utf16[k];
        // A high surrogate followed by a low one is a pair: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = U+1F600, and the low unit is consumed.
        if (IsHighSurrogate(unit) && k + 1 < utf16.size() && IsLowSurrogate(utf16[k + 1])) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[k + 1] - 0xDC00));
            ++k;
        } else if (policy == InvalidUtf8::KeepBytes && unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8, InvalidUtf8 policy) {
    const std::u16string units = Utf8ToUtf16(utf8, policy);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        // Low byte first: U+20AC is written as AC 20.
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string Utf16LeToUtf8(std::string_view bytes, InvalidUtf8 policy) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    return Utf16ToUtf8(units, policy);
}

}  // namespace quenvar
