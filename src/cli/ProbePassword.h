#pragma once

#include <optional>
#include <string>

namespace quenvar {

// The environment variable that carries the password of a SQL Server login, so that it never
// shows in the process list as a command-line argument would.
inline constexpr const char* kProbePasswordVariable = "QUENVAR_PASSWORD";

// The password of a login that was not given on the command line: QUENVAR_PASSWORD when it is
// set (even empty), otherwise asked for on the terminal of standard input without echo, the
// prompt going to standard error. Throws ProbeUsageError when there is neither; nullopt when the
// user ended the prompt (Ctrl+C, Ctrl+D) without a password.
std::optional<std::string> ReadProbePassword(const std::string& prompt);

}  // namespace quenvar
