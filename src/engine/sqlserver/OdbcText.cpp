/*
 * Converts UTF-8 to and from ODBC UTF-16 through std::u16string, copying code units one to one
 * into or out of SQLWCHAR.
 */
#include "engine/sqlserver/OdbcText.h"

#include "platform/Utf16Text.h"

namespace quenvar {

OdbcWideString ToOdbcWide(const std::string& utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    return OdbcWideString(units.begin(), units.end());
}

std::string FromOdbcWide(const SQLWCHAR* text, size_t length) {
    return Utf16ToUtf8(std::u16string(text, text + length));
}

}  // namespace quenvar
