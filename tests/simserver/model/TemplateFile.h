#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace qsim::test {

// The body of a template of the monitor's store (src/engine/sqlserver/SqlTemplates.sql), lines
// joined with "\n" as the monitor sends them; empty when there is no such template.
inline std::string TemplateText(const std::string& name) {
    std::ifstream file(QUENVAR_TEMPLATE_FILE);
    std::string line;
    std::string body;
    bool collecting = false;
    while (std::getline(file, line)) {
        if (line == "[" + name + "].[END]") {
            break;
        }
        if (collecting) {
            body += body.empty() ? line : "\n" + line;
        }
        if (line == "[" + name + "].[BEGIN]") {
            collecting = true;
        }
    }
    return body;
}

// Names of every template of the store.
inline std::vector<std::string> TemplateNames() {
    std::ifstream file(QUENVAR_TEMPLATE_FILE);
    std::string line;
    std::vector<std::string> names;
    const std::string suffix = "].[BEGIN]";
    while (std::getline(file, line)) {
        if (line.size() > suffix.size() + 1 && line.front() == '[' &&
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
            names.push_back(line.substr(1, line.size() - suffix.size() - 1));
        }
    }
    return names;
}

}  // namespace qsim::test
