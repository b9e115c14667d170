#pragma once

#include <cstddef>
#include <string>

namespace qsim {

// Text functions for UTF-8 strings compared the way a case-insensitive SQL Server collation does
// for ASCII letters.
std::string LowerAscii(std::string text);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
// Without trailing blanks (SQL's rtrim).
std::string TrimRightBlanks(const std::string& text);
// Without leading and trailing white space (blank, tab, CR, LF).
std::string TrimSpace(const std::string& text);
// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(const std::string& text);
// An nchar(length) value: cut to length characters or blank-padded to exactly length.
std::string PadToLength(const std::string& text, std::size_t length);

}  // namespace qsim
