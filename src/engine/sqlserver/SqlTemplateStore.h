#pragma once

#include <string>
#include <vector>

namespace quenvar {

// The store of named SQL templates compiled into the program. A template is the run of lines
// between "[Name].[BEGIN]" and "[Name].[END]"; markers compare whole lines, case-insensitively
// for the letters a to z only, without trimming.
class SqlTemplateStore {
public:
    // The store's lines in order.
    static const std::vector<std::string>& Lines();
};

// Replaces lines with the body of the named template; true when at least one line was copied.
// A section opened and never closed collects to the end of the store; a name with two sections
// gets both bodies.
bool GetTemplate(const std::string& name, std::vector<std::string>& lines);

// The template's lines joined with "\n", or the name itself when there is no such template:
// the statement text RunTemplate sends.
std::string TemplateTextOrLiteral(const std::string& name);

}  // namespace quenvar
