/*
 * Converts a program path to and from the Exec value of a desktop entry in two layers: the Exec
 * quoting rules (%% for %, double quotes with backslash escapes) and, outside them, the escapes of
 * a desktop-entry string value. DesktopExecValue applies the quoting first and the string escapes
 * last; DesktopExecProgram undoes them in the reverse order.
 */
#include "platform/registry/DesktopExec.h"

namespace quenvar {

namespace {

const std::string_view kReserved(" \t\n\"'\\><~|&;$*?#()`");

std::string EscapeStringValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string UnescapeStringValue(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Also accepts \s, which EscapeStringValue never writes; an unknown escape keeps its
        // backslash, and a backslash at the very end is copied as it is.
        if (c == '\\' && i + 1 < text.size()) {
            switch (text[++i]) {
                case 's':
                    c = ' ';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case '\\':
                    c = '\\';
                    break;
                default:
                    out.push_back('\\');
                    c = text[i];
            }
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::string DesktopExecValue(std::string_view program) {
    std::string argument;
    for (char c : program) {
        argument.push_back(c);
        if (c == '%')
            argument.push_back('%');
    }
    // A path with no reserved character is written unquoted: "/usr/bin/q%x" becomes
    // "/usr/bin/q%%x". An empty path takes the quoted branch and becomes a pair of quotes, which
    // DesktopExecProgram reads back as an empty program instead of rejecting.
    if (!argument.empty() && argument.find_first_of(kReserved) == std::string::npos)
        return EscapeStringValue(argument);
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return EscapeStringValue(quoted);
}

std::optional<std::string> DesktopExecProgram(std::string_view value) {
    std::string line = UnescapeStringValue(value);
    size_t i = 0;
    // Leading blanks are skipped; an all-blank value has no program.
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i >= line.size())
        return std::nullopt;
    std::string argument;
    if (line[i] == '"') {
        for (++i;; ++i) {
            if (i >= line.size())
                return std::nullopt;
            char c = line[i];
            if (c == '"')
                break;
            if (c == '\\' && i + 1 < line.size())
                c = line[++i];
            argument.push_back(c);
        }
    } else {
        for (; i < line.size() && line[i] != ' '; ++i)
            argument.push_back(line[i]);
    }
    std::string program;
    // %% collapses to %; a single % is kept as it is.
    for (size_t k = 0; k < argument.size(); ++k) {
        program.push_back(argument[k]);
        if (argument[k] == '%' && k + 1 < argument.size() && argument[k + 1] == '%')
            ++k;
    }
    return program;
}

}  // namespace quenvar
