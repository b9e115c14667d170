#pragma once

#include <sql.h>
#include <sqlucode.h>

#include <string>

namespace quenvar {

// Text crosses the ODBC boundary as UTF-16 (the wide API, independent of the driver's client
// character set) and lives as UTF-8 everywhere else. Invalid sequences become U+FFFD.
using OdbcWideString = std::basic_string<SQLWCHAR>;

OdbcWideString ToOdbcWide(const std::string& utf8);
std::string FromOdbcWide(const SQLWCHAR* text, size_t length);

}  // namespace quenvar
