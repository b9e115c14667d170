/*
 * Collects the commands registered from static objects and hands out a copy sorted by name.
 */
#include "CliCommand.h"

#include <algorithm>
#include <string_view>

namespace quenvar {

namespace {

std::vector<CliCommand>& Registry() {
    // A function-local static is built on first use, before any registration touches it.
    static std::vector<CliCommand> commands;
    return commands;
}

}  // namespace

CliCommandRegistration::CliCommandRegistration(const CliCommand& command) {
    Registry().push_back(command);
}

std::vector<CliCommand> CliCommands() {
    std::vector<CliCommand> commands = Registry();
    std::sort(commands.begin(), commands.end(), [](const CliCommand& a, const CliCommand& b) {
        return std::string_view(a.name) < std::string_view(b.name);
    });
    return commands;
}

}  // namespace quenvar
