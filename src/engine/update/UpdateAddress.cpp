/*
 * Picks the update manifest address, letting a non-empty environment variable replace the built-in
 * one.
 */
#include "engine/update/UpdateAddress.h"

#include <cstdlib>

namespace quenvar {

std::string UpdateManifestUrl() {
    const char* overridden = std::getenv(kUpdateUrlVariable);
    if (overridden && *overridden)
        return overridden;
    return std::string(kHomePageAddress) + "/download/quenvar.inf";
}

}  // namespace quenvar
