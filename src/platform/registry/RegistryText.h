#pragma once

#include <string>
#include <string_view>

#include "platform/registry/RegistryValue.h"

namespace quenvar {

// The text form of the registry file, the syntax of a registry export:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Ostrel Software\Quenvar\Options]
//   "RefreshInterval"=dword:00000002
//   "LogFile"="C:\\Logs\\error.log"
//   "Path"=hex(2):25,00,41,00,00,00
//
// Key paths are kept without the root and without leading or trailing backslashes. Text values
// holding line breaks or NUL characters are written as hex(1) (UTF-16LE, like REG_SZ data) so
// that every value stays on its line.

// Throws RegistryError naming fileName and the line for anything it cannot read.
RegistryKeys ParseRegistryText(std::string_view text, const std::string& fileName);

std::string FormatRegistryText(const RegistryKeys& keys);

// "Software\Quenvar" from "\Software\Quenvar\" and the like.
std::string NormalizeKeyPath(std::string_view path);

}  // namespace quenvar
