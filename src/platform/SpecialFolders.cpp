/*
 * Maps the CSIDL numbers to XDG folders. An absolute environment variable comes first, then HOME
 * (or the password database) with the standard fallback. The documents and desktop folders are
 * also looked up in user-dirs.dirs. Trailing slashes are stripped from every result except "/".
 */
#include "platform/SpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace quenvar {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    // Used only when HOME is unset or empty.
    if (const passwd* entry = getpwuid(getuid())) return entry->pw_dir ? entry->pw_dir : "";
    return {};
}

std::string StripTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
std::string XdgBase(const char* variable, const char* fallback) {
    std::string value = Environment(variable);
    // A relative value is ignored, as the XDG rules require for these variables.
    if (!value.empty() && value.front() == '/') return StripTrailingSeparator(value);
    std::string home = HomeFolder();
    return home.empty() ? std::string() : StripTrailingSeparator(home) + "/" + fallback;
}

// A user folder from user-dirs.dirs ("XDG_DESKTOP_DIR="$HOME/Desktop""), or the fallback.
std::string XdgUserFolder(const char* key, const std::string& fallback) {
    std::string value = Environment(key);
    // Unlike XdgBase, this takes the variable as it is, even when it is relative.
    if (!value.empty()) return StripTrailingSeparator(value);
    // When the file cannot be opened, the first getline fails and the fallback is returned.
    std::ifstream file(XdgBase("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
    std::string line, prefix = std::string(key) + "=\"";
    while (std::getline(file, line)) {
        // The prefix test runs first and fails on an empty line, so back() is never called on one.
        // Lines starting with "#" fail it too.
        if (line.rfind(prefix, 0) != 0 || line.back() != '"') continue;
        std::string path = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        // For example, "$HOME/Desktop" becomes the home folder followed by "/Desktop".
        if (path.rfind("$HOME", 0) == 0) path = HomeFolder() + path.substr(5);
        // An empty value is skipped and the search goes on with later lines.
        if (!path.empty()) return StripTrailingSeparator(path);
    }
    return fallback;
}

}  // namespace

std::string SpecialFolderPath(int csidl) {
    switch (csidl) {
        case CSIDL_APPDATA:
            return XdgBase("XDG_CONFIG_HOME", ".config");
        case CSIDL_COMMON_APPDATA:
            return XdgBase("XDG_DATA_HOME", ".local/share");
        case CSIDL_LOCAL_APPDATA:
            return XdgBase("XDG_CACHE_HOME", ".cache");
        case CSIDL_PERSONAL:
            return XdgUserFolder("XDG_DOCUMENTS_DIR", HomeFolder());
        case CSIDL_DESKTOPDIRECTORY:
            return XdgUserFolder("XDG_DESKTOP_DIR",
                                 HomeFolder().empty() ? std::string() : HomeFolder() + "/Desktop");
        default:
            return {};
    }
}

std::string TempFolderPath() {
    std::string tmp = Environment("TMPDIR");
    return tmp.empty() ? "/tmp" : StripTrailingSeparator(tmp);
}

std::string AddBackslash(const std::string& path) {
    // An empty path stays empty. UserConfigFolder then yields the relative "Ostrel
    // Software/Quenvar".
    if (path.empty() || path.back() == '/') return path;
    return path + "/";
}

std::string UserConfigFolder() {
    return AddBackslash(SpecialFolderPath(CSIDL_APPDATA)) + "Ostrel Software/Quenvar";
}

std::string CommonDataFolder() {
    return AddBackslash(SpecialFolderPath(CSIDL_COMMON_APPDATA)) + "Ostrel Software/Quenvar";
}

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    // One byte is held back, and readlink does not append a NUL. The returned length delimits the
    // string, and a failure gives "".
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : std::string();
}

}  // namespace quenvar
