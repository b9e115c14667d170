/*
 * Serves named SQL templates from text compiled into the program. Lines splits that text into
 * lines once, on first use; GetTemplate scans them for a name's begin and end markers;
 * TemplateTextOrLiteral joins a found body with line breaks and otherwise hands back the name
 * itself as the statement.
 */
#include "engine/sqlserver/SqlTemplateStore.h"

#include <cstddef>
#include <string_view>

namespace quenvar {

extern const char kSqlTemplateText[];
extern const std::size_t kSqlTemplateTextSize;

namespace {

// Splits on '\n' and drops one trailing '\r' per line, so "a\r\nb\n" gives {"a", "b"}: a final
// line break adds no empty line, blank lines inside are kept as "", and empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

char LowerAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameMarker(const std::string& line, const std::string& marker) {
    if (line.size() != marker.size())
        return false;
    for (size_t i = 0; i < line.size(); ++i)
        if (LowerAsciiLetter(line[i]) != LowerAsciiLetter(marker[i]))
            return false;
    return true;
}

}  // namespace

const std::vector<std::string>& SqlTemplateStore::Lines() {
    // A function-local static is built once, on first call, and C++ makes that first build
    // thread-safe.
    static const std::vector<std::string> lines =
        SplitLines(std::string_view(kSqlTemplateText, kSqlTemplateTextSize));
    return lines;
}

bool GetTemplate(const std::string& name, std::vector<std::string>& lines) {
    lines.clear();
    const std::string begin = "[" + name + "].[BEGIN]";
    const std::string end = "[" + name + "].[END]";
    bool collecting = false;
    bool found = false;
    for (const std::string& line : SqlTemplateStore::Lines()) {
        // The end marker is tested before copying and the begin marker after, so neither marker
        // line is copied; "[X].[BEGIN]", "select 1", "[X].[END]" yields {"select 1"}, and an end
        // marker before any begin changes nothing.
        if (SameMarker(line, end))
            collecting = false;
        if (collecting) {
            lines.push_back(line);
            // found is set only when a line is copied, so an empty section counts as missing and
            // TemplateTextOrLiteral returns the name.
            found = true;
        }
        if (SameMarker(line, begin))
            collecting = true;
    }
    return found;
}

std::string TemplateTextOrLiteral(const std::string& name) {
    std::vector<std::string> lines;
    if (!GetTemplate(name, lines))
        return name;
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace quenvar
