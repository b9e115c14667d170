#pragma once

#include <array>
#include <string>
#include <vector>

namespace quenvar {

// Which folder of this desktop stands for a Windows folder that a manifest names by macro.
enum class MacroFolder {
    Home,          // $HOME
    Temp,          // $TMPDIR or /tmp
    Desktop,       // XDG desktop folder
    Documents,     // XDG documents folder
    Templates,     // XDG templates folder
    Applications,  // $XDG_DATA_HOME/applications (menu entries)
    Autostart,     // $XDG_CONFIG_HOME/autostart
    Fonts,         // $XDG_DATA_HOME/fonts
    Config,        // $XDG_CONFIG_HOME
    Data,          // $XDG_DATA_HOME
    Cache,         // $XDG_CACHE_HOME
};

// A directory macro: "%" + Name + "%" at the start of a manifest's local path.
struct TDirectoryMapping {
    const char* Name;
    MacroFolder Folder;
};

// The 25 macros in search order.
extern const std::array<TDirectoryMapping, 25> DirectoryMappings;

// The folder a macro stands for, without a trailing separator.
std::string MacroFolderPath(MacroFolder folder);

// Every distinct folder that a macro can stand for.
std::vector<std::string> AllMacroFolderPaths();

// Replaces a leading directory macro (first match in table order, any case) and every further
// occurrence of it by its folder, turns "\" into "/", and makes the result absolute (relative to
// the current directory) and lexically normal.
std::string ExpandPathMacros(const std::string& path);

}  // namespace quenvar
