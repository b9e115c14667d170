/*
 * Creates a fresh temporary root with home, config, data and runtime folders and points the four
 * variables at them, keeping each earlier value. The destructor puts the variables back in reverse
 * order, then opens up every folder for its owner and deletes the root.
 */
#include "TempProfile.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace quenvar::test {

namespace {

std::string MakeRootFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quenvar-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("Cannot create " + pattern);
    return name.data();
}

}  // namespace

TempProfile::TempProfile() : root_(MakeRootFolder()) {
    std::filesystem::create_directories(ConfigHome());
    std::filesystem::create_directories(DataHome());
    std::filesystem::create_directories(RuntimeDir());
    ::chmod(RuntimeDir().c_str(), 0700);
    SetVariable("HOME", Home());
    SetVariable("XDG_CONFIG_HOME", ConfigHome());
    SetVariable("XDG_DATA_HOME", DataHome());
    SetVariable("XDG_RUNTIME_DIR", RuntimeDir());
}

TempProfile::~TempProfile() {
    // Reverse order restores the oldest value last, so a variable set twice ends with its value
    // from before the profile.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
        if (entry.is_directory(ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    // Errors go to ignored, so a leftover that cannot be deleted does not throw from the
    // destructor.
    std::filesystem::remove_all(root_, ignored);
}

std::string TempProfile::Path(const std::string& relative) const {
    // Path("a/b.txt") gives "<root>/a/b.txt"; the relative path is not checked.
    return root_ + "/" + relative;
}

std::string TempProfile::Home() const {
    return root_ + "/home";
}

std::string TempProfile::ConfigHome() const {
    return Home() + "/.config";
}

std::string TempProfile::DataHome() const {
    return Home() + "/.local/share";
}

std::string TempProfile::RuntimeDir() const {
    return root_ + "/runtime";
}

void TempProfile::SetVariable(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
}

}  // namespace quenvar::test
