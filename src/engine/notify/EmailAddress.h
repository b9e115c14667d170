#pragma once

#include <string>

namespace quenvar {

// True when the address has at least one character before its first "@" and, after it, a "."
// with at least one character on each side. Nothing else is checked.
bool IsValidEmail(const std::string& address);

}  // namespace quenvar
