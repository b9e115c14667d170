#pragma once

#include <string>

namespace quenvar {

// The four-part file version compiled into the program, e.g. "1.0.0.0".
std::string FileVersion();

// The first part of FileVersion.
int MajorVersion();

}  // namespace quenvar
