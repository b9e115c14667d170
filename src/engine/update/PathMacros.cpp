/*
 * Maps the Windows directory macros of a manifest, such as "%AppData%", to folders of this desktop
 * and turns a local path into an absolute one. The table pairs each macro name with a MacroFolder.
 * MacroFolderPath resolves a MacroFolder from environment variables and the platform's special
 * folders on every call, so nothing is cached. ExpandPathMacros uses the table to replace a
 * leading macro, and AllMacroFolderPaths lists every folder the table can reach.
 */
#include "engine/update/PathMacros.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/SpecialFolders.h"

namespace quenvar {

// ExpandPathMacros tries entries in this order and stops at the first match; several macros share
// one MacroFolder.
const std::array<TDirectoryMapping, 25> DirectoryMappings = {{
    {"Windows", MacroFolder::Home},
    {"System", MacroFolder::Home},
    {"Temp", MacroFolder::Temp},
    {"Desktop", MacroFolder::Desktop},
    {"Programs", MacroFolder::Applications},
    {"Personal", MacroFolder::Documents},
    {"Favorites", MacroFolder::Home},
    {"Startup", MacroFolder::Autostart},
    {"Recent", MacroFolder::Data},
    {"SendTo", MacroFolder::Home},
    {"StartMenu", MacroFolder::Applications},
    {"DesktopDirectory", MacroFolder::Desktop},
    {"NetHood", MacroFolder::Home},
    {"Fonts", MacroFolder::Fonts},
    {"Templates", MacroFolder::Templates},
    {"Common_StartMenu", MacroFolder::Applications},
    {"Common_Programs", MacroFolder::Applications},
    {"Common_Startup", MacroFolder::Autostart},
    {"Common_DesktopDirectory", MacroFolder::Desktop},
    {"AppData", MacroFolder::Config},
    {"PrintHood", MacroFolder::Home},
    {"Common_Favorites", MacroFolder::Home},
    {"Internet_Cache", MacroFolder::Cache},
    {"Cookies", MacroFolder::Data},
    {"History", MacroFolder::Data},
}};

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string();
}

// The templates folder of user-dirs.dirs ("$HOME/Templates" when it names none).
std::string TemplatesFolder() {
    // The environment variable wins. Otherwise user-dirs.dirs in the folder that Config maps to is
    // scanned for a line of the form XDG_TEMPLATES_DIR="...". A leading $HOME is replaced, so
    // "$HOME/Vorlagen" becomes the home folder followed by "/Vorlagen". The first non-empty match
    // is used, and a missing file simply yields no lines.
    if (const char* value = std::getenv("XDG_TEMPLATES_DIR"); value && *value)
        return value;
    std::ifstream file(AddBackslash(SpecialFolderPath(CSIDL_APPDATA)) + "user-dirs.dirs");
    const std::string prefix = "XDG_TEMPLATES_DIR=\"";
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(prefix, 0) != 0 || line.back() != '"')
            continue;
        std::string path = line.substr(prefix.size(), line.size() - prefix.size() - 1);
        if (path.rfind("$HOME", 0) == 0)
            path = HomeFolder() + path.substr(5);
        if (!path.empty())
            return path;
    }
    return AddBackslash(HomeFolder()) + "Templates";
}

std::string WithoutTrailingSeparator(std::string path) {
    // The size check keeps a lone "/" intact.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Replaces every occurrence of macro (any case) in path by folder.
std::string ReplaceAllIgnoringCase(const std::string& path, const std::string& macro,
                                   const std::string& folder) {
    // The search runs on lowercased copies while text is copied from the original; tolower works
    // byte by byte and keeps lengths, so positions match. For example, "%TEMP%/x/%temp%" with
    // "%Temp%" has both occurrences replaced.
    const std::string lowerPath = Lower(path);
    const std::string lowerMacro = Lower(macro);
    std::string result;
    size_t position = 0;
    for (size_t found; (found = lowerPath.find(lowerMacro, position)) != std::string::npos;) {
        result += path.substr(position, found - position) + folder;
        position = found + macro.size();
    }
    return result + path.substr(position);
}

}  // namespace

std::string MacroFolderPath(MacroFolder folder) {
    switch (folder) {
        case MacroFolder::Home:
            return WithoutTrailingSeparator(HomeFolder());
        case MacroFolder::Temp:
            return TempFolderPath();
        case MacroFolder::Desktop:
            return SpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
        case MacroFolder::Documents:
            return SpecialFolderPath(CSIDL_PERSONAL);
        case MacroFolder::Templates:
            return WithoutTrailingSeparator(TemplatesFolder());
        case MacroFolder::Applications:
            return AddBackslash(SpecialFolderPath(CSIDL_COMMON_APPDATA)) + "applications";
        case MacroFolder::Autostart:
            return AddBackslash(SpecialFolderPath(CSIDL_APPDATA)) + "autostart";
        case MacroFolder::Fonts:
            return AddBackslash(SpecialFolderPath(CSIDL_COMMON_APPDATA)) + "fonts";
        case MacroFolder::Config:
            return SpecialFolderPath(CSIDL_APPDATA);
        case MacroFolder::Data:
            return SpecialFolderPath(CSIDL_COMMON_APPDATA);
        case MacroFolder::Cache:
            return SpecialFolderPath(CSIDL_LOCAL_APPDATA);
    }
    // Reached only for a value outside the enumeration; AllMacroFolderPaths skips such empty
    // results.
    return {};
}

std::vector<std::string> AllMacroFolderPaths() {
    std::vector<std::string> folders;
    for (const TDirectoryMapping& mapping : DirectoryMappings) {
        std::string folder = MacroFolderPath(mapping.Folder);
        // Drops empty and duplicate folders and keeps the order in which each folder first appears
        // in the table.
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

std::string ExpandPathMacros(const std::string& path) {
    if (path.empty())
        return {};
    std::string expanded = path;
    // Separators are converted first, so a macro followed by "\" expands into a POSIX path.
    std::replace(expanded.begin(), expanded.end(), '\\', '/');
    // Only a path that starts with "%" and has a second "%" later can hold a macro; any other path
    // is only made absolute and normalized.
    if (expanded.size() > 1 && expanded.front() == '%' &&
        expanded.find('%', 1) != std::string::npos) {
        const std::string lowerPath = Lower(expanded);
        for (const TDirectoryMapping& mapping : DirectoryMappings) {
            const std::string macro = std::string("%") + mapping.Name + "%";
            if (lowerPath.rfind(Lower(macro), 0) == 0) {
                expanded = ReplaceAllIgnoringCase(
                    expanded, macro, WithoutTrailingSeparator(MacroFolderPath(mapping.Folder)));
                break;
            }
        }
    }
    // A relative result is taken against the current directory, and "." and ".." are folded
    // without touching the disk. With the temp folder at /tmp, "%Temp%\a\..\b" ends up as
    // "/tmp/b".
    return std::filesystem::absolute(expanded).lexically_normal().string();
}

}  // namespace quenvar
