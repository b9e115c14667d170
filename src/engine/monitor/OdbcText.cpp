/*
 * Converts between UTF-8 strings and the UTF-16 SQLWCHAR text used by ODBC wide calls. Both
 * directions work one code point at a time and put U+FFFD in place of anything that cannot be
 * decoded, so malformed input never stops a conversion.
 */
#include "engine/monitor/OdbcText.h"

namespace quenvar {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Example: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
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

void AppendUtf16(OdbcWideString& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<SQLWCHAR>(cp);
    } else {
        // Example: U+1F600 minus 0x10000 is 0xF600, which gives 0xD800+0x3D = 0xD83D and
        // 0xDC00+0x200 = 0xDE00.
        cp -= 0x10000;
        out += static_cast<SQLWCHAR>(0xD800 + (cp >> 10));
        out += static_cast<SQLWCHAR>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one UTF-8 sequence at text[i], advancing i; a malformed sequence yields U+FFFD and
// skips one byte.
char32_t NextCodePoint(const std::string& text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // Leads 0xC2-0xDF start 2 bytes, 0xE0-0xEF start 3 and 0xF0-0xF4 start 4. Leads 0x80-0xC1 get
    // 0, and so do 0xF5 and above, which the next line sets because the 3-byte test also catches
    // them.
    int length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead >= 0xF5)
        length = 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    // 0x7F >> length keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
    char32_t cp = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the bad byte is decoded afresh on the next call.
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // This rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past U+10FFFF and
    // surrogate values.
    if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

}  // namespace

OdbcWideString ToOdbcWide(const std::string& utf8) {
    OdbcWideString wide;
    wide.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
        AppendUtf16(wide, NextCodePoint(utf8, i));
    return wide;
}

std::string FromOdbcWide(const SQLWCHAR* text, size_t length) {
    std::string utf8;
    utf8.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t unit = text[i];
        // A high surrogate pairs only with a low surrogate right after it; a lone or reversed half
        // becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(utf8, kReplacement);
        } else {
            AppendUtf8(utf8, unit);
        }
    }
    return utf8;
}

}  // namespace quenvar
