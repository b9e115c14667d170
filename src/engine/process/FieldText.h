#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quenvar {

// The longest text the short history columns keep, in characters.
inline constexpr size_t kShortFieldLength = 255;

// The first maxCharacters characters of a UTF-8 text (never cutting inside a multi-byte
// sequence), with leading and trailing characters of codes up to 32 removed.
std::string CutAndTrim(std::string_view text, size_t maxCharacters = kShortFieldLength);

// The same, as a view into text (nothing is copied).
std::string_view CutAndTrimView(std::string_view text, size_t maxCharacters = kShortFieldLength);

}  // namespace quenvar
