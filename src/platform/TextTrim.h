#pragma once

#include <string_view>

namespace quenvar {

// Blanks and line breaks: what surrounds a number or an encoded value written by hand.
inline constexpr std::string_view kBlanksAndLineBreaks = " \t\r\n";

// True for the characters 0 to 32: the space and every control character (tab, line breaks,
// NUL ...). Bytes of multi-byte UTF-8 characters are none of them.
bool IsBlankOrControl(char c);

// The text without blanks and control characters (0 to 32) at either end.
std::string_view TrimBlanksAndControls(std::string_view text);

// The text without any of the given characters at either end.
std::string_view TrimCharacters(std::string_view text, std::string_view characters);

}  // namespace quenvar
