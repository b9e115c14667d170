/*
 * Converts between UTF-8 text and UTF-16LE bytes. Each byte that is not valid UTF-8 maps to a lone
 * surrogate in U+DC80..U+DCFF, and that surrogate maps back to the byte, so such bytes survive a
 * round trip. Utf8ToUtf16Le decodes with DecodeUtf8 and writes 16-bit units through
 * AppendCodePoint and AppendUnit. Utf16LeToUtf8 pairs surrogates and writes through AppendUtf8.
 */
#include "platform/registry/Utf16Text.h"

#include <cstdint>

namespace quenvar {

namespace {

// Writes the low byte first, as little-endian order requires.
void AppendUnit(std::string& out, std::uint32_t unit) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

void AppendCodePoint(std::string& out, std::uint32_t cp) {
    if (cp < 0x10000) {
        AppendUnit(out, cp);
    } else {
        // Splits a code point above U+FFFF into a pair. U+1F600 becomes 0xF600 here, then D83D and
        // DE00.
        cp -= 0x10000;
        AppendUnit(out, 0xD800 + (cp >> 10));
        AppendUnit(out, 0xDC00 + (cp & 0x3FF));
    }
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is not valid
// (overlong forms, surrogates and values above U+10FFFF included).
size_t DecodeUtf8(std::string_view text, size_t i, std::uint32_t& cp) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length;
    std::uint32_t minimum;
    // A continuation byte or a lead of 0xF8 or more falls through to return 0. The leads 0xC0 and
    // 0xC1 are caught later as overlong by minimum.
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
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string Utf8ToUtf16Le(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        size_t length = DecodeUtf8(text, i, cp);
        if (length == 0) {
            // Only bytes of 0x80 or more get here, since ASCII always decodes, so the unit is in
            // DC80..DCFF. For example, 0xFF is written as FF,DC. Advancing one byte lets the next
            // byte start fresh.
            AppendUnit(out, 0xDC00 + static_cast<unsigned char>(text[i]));
            ++i;
        } else {
            AppendCodePoint(out, cp);
            i += length;
        }
    }
    return out;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    // An odd trailing byte is ignored.
    size_t units = bytes.size() / 2;
    auto unitAt = [&](size_t k) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * k])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * k + 1])) << 8;
    };
    for (size_t k = 0; k < units; ++k) {
        std::uint32_t unit = unitAt(k);
        // A high surrogate followed by a low one becomes one code point; a high surrogate in the
        // last unit falls through to U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < units) {
            std::uint32_t low = unitAt(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        // Gives back the raw byte for DC80..DCFF, so such a surrogate in the data also becomes a
        // bare byte. DC00..DC7F and unpaired high surrogates become U+FFFD.
        if (unit >= 0xDC80 && unit <= 0xDCFF)
            out.push_back(static_cast<char>(unit - 0xDC00));
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            AppendUtf8(out, 0xFFFD);
        else
            AppendUtf8(out, unit);
    }
    return out;
}

}  // namespace quenvar
