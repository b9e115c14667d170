/*
 * Creates a temporary profile folder, points HOME and the XDG folders at it, and removes it on
 * destruction; UseMonitoringOptions replaces the global options for a monitoring run.
 */
#include "support/ScratchProfile.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "engine/options/Options.h"

namespace quenvar {

ScratchProfile::ScratchProfile() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quenvar-bench-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create " + pattern);
    root_ = pattern;
    // All four variables point at the same root, overwriting any existing value; setenv is not
    // thread-safe, hence the rule to create this before any thread.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        ::setenv(name, root_.c_str(), 1);
}

ScratchProfile::~ScratchProfile() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(root_, ignored);
}

void UseMonitoringOptions(int refreshInterval) {
    TOption options;
    options.AutoStart = true;
    options.RefreshInterval = refreshInterval;
    options.AlertSetting = true;
    options.AlertSeconds = 30;
    options.SentToSetting = false;
    Options.Replace(options);
}

}  // namespace quenvar
