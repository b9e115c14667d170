#pragma once

#include <string>

namespace quenvar {

// The maker's home page; the update manifest lives below it.
inline constexpr const char* kHomePageAddress = "https://www.ostrel-software.com";

// The environment variable that points the update check at another manifest (a private mirror,
// a test server).
inline constexpr const char* kUpdateUrlVariable = "QUENVAR_UPDATE_URL";

// The address of the update manifest: QUENVAR_UPDATE_URL when set and not empty, otherwise
// "<home page>/download/quenvar.inf".
std::string UpdateManifestUrl();

}  // namespace quenvar
