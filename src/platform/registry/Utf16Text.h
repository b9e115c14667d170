#pragma once

#include <string>
#include <string_view>

namespace quenvar {

// UTF-8 text to UTF-16LE bytes. A byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC00 + byte, so that Utf16LeToUtf8 gives the same bytes back.
std::string Utf8ToUtf16Le(std::string_view text);

// UTF-16LE bytes (an even count) to UTF-8; the reverse of Utf8ToUtf16Le. Other lone surrogates
// become U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes);

}  // namespace quenvar
