#pragma once

#include <string>

namespace quenvar {

// What an update may fetch and where it may write. A manifest comes from the network, so its
// addresses and paths are not trusted:
// - addresses must be https; plain http is accepted only for loopback hosts (local mirrors, tests);
// - a local path may not climb with "..", and must land inside a folder that a directory macro
//   stands for, the program's own update folder or the current directory.
// Each check raises UpdateError with a message for the user.
void CheckDownloadUrl(const std::string& url);
void CheckLocalPath(const std::string& manifestPath, const std::string& expandedPath);

// True for "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackHost(const std::string& host);

// The program's own folder for downloaded updates: <XDG_CACHE_HOME>/Ostrel Software/Quenvar/Update.
std::string UpdateFolder();

}  // namespace quenvar
