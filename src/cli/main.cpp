// quenvar-monitor: the monitoring engine on the command line.
#include <iostream>
#include <string>
#include <vector>

#include "CliCommand.h"

namespace {

int PrintOverview(std::ostream& out) {
    out << "usage: quenvar-monitor COMMAND [OPTIONS]\n\ncommands:\n";
    for (const quenvar::CliCommand& command : quenvar::CliCommands())
        out << "  " << command.name << "\t" << command.summary << "\n";
    out << "\n'quenvar-monitor COMMAND --help' describes a command.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Drops the program name, so args[0] is the command word.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        // A call with no command is a usage error: the overview goes to stderr and the exit status
        // is 2, the same as for an unknown command.
        PrintOverview(std::cerr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help")
        return PrintOverview(std::cout);
    for (const quenvar::CliCommand& command : quenvar::CliCommands())
        if (args[0] == command.name)
            return command.run(std::vector<std::string>(args.begin() + 1, args.end()));
    std::cerr << "quenvar-monitor: unknown command '" << args[0]
              << "' (try 'quenvar-monitor --help')\n";
    return 2;
}
