#pragma once

#include <string>

namespace quenvar {

// A new random (version 4) GUID in registry text form:
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, 38 characters.
std::string NewGuidString();

}  // namespace quenvar
