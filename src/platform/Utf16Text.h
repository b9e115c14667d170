#pragma once

#include <string>
#include <string_view>

namespace quenvar {

// What to do with bytes that are not well-formed UTF-8.
enum class InvalidUtf8 {
    // Each becomes U+FFFD: right for text that leaves the program (XML, the wire).
    Replace,
    // Each byte b becomes the lone surrogate U+DC00 + b and comes back as the same byte, so that
    // arbitrary stored bytes survive a round trip (the registry file keeps values this way).
    KeepBytes,
};

// Decodes the UTF-8 sequence at text[pos] and moves pos past it; a malformed sequence gives
// U+FFFD and moves one byte.
char32_t NextUtf8CodePoint(std::string_view text, size_t& pos);
// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

std::u16string Utf8ToUtf16(std::string_view utf8, InvalidUtf8 policy = InvalidUtf8::Replace);
// Lone surrogates become U+FFFD, except U+DC80..U+DCFF under KeepBytes, which give their byte.
std::string Utf16ToUtf8(std::u16string_view utf16, InvalidUtf8 policy = InvalidUtf8::Replace);

// The same conversions on UTF-16 little-endian bytes (no byte-order mark; a trailing odd byte
// is ignored).
std::string Utf8ToUtf16Le(std::string_view utf8, InvalidUtf8 policy = InvalidUtf8::Replace);
std::string Utf16LeToUtf8(std::string_view bytes, InvalidUtf8 policy = InvalidUtf8::Replace);

}  // namespace quenvar
