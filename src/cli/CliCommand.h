#pragma once

#include <string>
#include <vector>

namespace quenvar {

// A subcommand of quenvar-monitor: "quenvar-monitor NAME ARGS...". Each command lives in its own
// source file and adds itself with a namespace-scope CliCommandRegistration, so main() needs no
// change when a command is added.
struct CliCommand {
    const char* name;
    const char* summary;                               // one line for the overview
    int (*run)(const std::vector<std::string>& args);  // the arguments after the name
};

class CliCommandRegistration {
public:
    explicit CliCommandRegistration(const CliCommand& command);
};

// Every registered command, sorted by name.
std::vector<CliCommand> CliCommands();

}  // namespace quenvar
