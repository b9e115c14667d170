/*
 * Splits the text of quenvar-monitor's "run" output into lines and parses its poll lines into
 * PollLine values. Parsing relies on a fixed 10-character "HH:MM:SS  " prefix, then the server
 * name, then "  poll: " followed by comma-separated counts and the alert text.
 */
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace quenvar::test {

// One "HH:MM:SS  <server>  poll: N processes, M new events, <alert>" line of "run".
struct PollLine {
    std::string server;
    int processes = 0;
    int newEvents = 0;
    std::string alert;
};

// getline drops each newline, and a final newline does not add an empty last line.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Traced example: "14:02:11  Demo SQL Server  poll: 7 processes, 2 new events, alert raised, mail
// disabled" gives server "Demo SQL Server", processes 7 (strtol stops at the space) and newEvents
// 2. The alert is everything after the next ", ", commas included. A "poll failed" line lacks "
// poll: " and is skipped. An empty server keeps every poll line.
inline std::vector<PollLine> PollLines(const std::string& out, const std::string& server = {}) {
    std::vector<PollLine> polls;
    for (const std::string& line : Lines(out)) {
        const size_t poll = line.find("  poll: ");
        if (poll == std::string::npos || line.size() < 10)
            continue;
        PollLine parsed;
        parsed.server = line.substr(10, poll - 10);
        if (!server.empty() && parsed.server != server)
            continue;
        const char* text = line.c_str() + poll + 8;
        char* end = nullptr;
        parsed.processes = static_cast<int>(std::strtol(text, &end, 10));
        // The search for ", " starts where strtol stopped, so digits inside the server name cannot
        // be mistaken for the counts.
        const size_t events = line.find(", ", static_cast<size_t>(end - line.c_str()));
        if (events == std::string::npos)
            continue;
        parsed.newEvents = static_cast<int>(std::strtol(line.c_str() + events + 2, &end, 10));
        const size_t alert = line.find(", ", static_cast<size_t>(end - line.c_str()));
        parsed.alert = alert == std::string::npos ? "" : line.substr(alert + 2);
        polls.push_back(parsed);
    }
    return polls;
}

// The index of the first line holding text, or -1.
inline int LineIndex(const std::string& out, const std::string& text) {
    const std::vector<std::string> lines = Lines(out);
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

}  // namespace quenvar::test
