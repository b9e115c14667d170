#pragma once

#include <string>

namespace quenvar {

// Windows special folder numbers (CSIDL) that the program asks for, mapped to XDG folders.
enum Csidl : int {
    CSIDL_PERSONAL = 0x05,          // documents: $XDG_DOCUMENTS_DIR or $HOME
    CSIDL_DESKTOPDIRECTORY = 0x10,  // $XDG_DESKTOP_DIR or $HOME/Desktop
    CSIDL_APPDATA = 0x1A,           // $XDG_CONFIG_HOME, default ~/.config
    CSIDL_LOCAL_APPDATA = 0x1C,     // $XDG_CACHE_HOME, default ~/.cache
    CSIDL_COMMON_APPDATA = 0x23,    // $XDG_DATA_HOME, default ~/.local/share
};

// The folder for a CSIDL number, without a trailing separator; empty when unknown or when no
// home folder can be found.
std::string SpecialFolderPath(int csidl);

// $TMPDIR or /tmp.
std::string TempFolderPath();

// Appends the path separator unless the path is empty or already ends in one.
std::string AddBackslash(const std::string& path);

// "<CSIDL_APPDATA>/Ostrel Software/Quenvar": the server list file and the registry file live here.
std::string UserConfigFolder();

// "<CSIDL_COMMON_APPDATA>/Ostrel Software/Quenvar": history databases and the error log.
std::string CommonDataFolder();

// Full path of the running executable.
std::string ExecutablePath();

}  // namespace quenvar
