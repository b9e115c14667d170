/*
 * Exposes the version numbers fixed at build time in BuildVersion.h.
 */
#include "platform/Version.h"

#include "platform/BuildVersion.h"

namespace quenvar {

std::string FileVersion() { return QUENVAR_VERSION_STRING; }

int MajorVersion() { return QUENVAR_VERSION_MAJOR; }

}  // namespace quenvar
