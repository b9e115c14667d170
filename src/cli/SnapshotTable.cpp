#include "SnapshotTable.h"

#include <array>
#include <vector>

namespace quenvar {

namespace {

constexpr size_t kColumns = 9;
using Row = std::array<std::string, kColumns>;

// Characters on the screen: UTF-8 continuation bytes take no column.
size_t DisplayWidth(const std::string& text) {
    size_t width = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++width;
    return width;
}

Row RowOf(const TProcessItem& item) {
    return {std::to_string(item.spid),
            item.blocked != 0 ? std::to_string(item.blocked) : "-",
            item.hostname,
            item.program_name,
            item.loginame,
            item.dbname,
            std::to_string(item.dt),
            item.status,
            item.cmd};
}

}  // namespace

std::string FormatSnapshotTable(const TProcessList& snapshot, TDateTime localTime) {
    std::string text = FormatDateTime(localTime) + "  ";
    if (snapshot.Empty())
        return text + "no blocking\n";
    text += std::to_string(snapshot.Count()) + (snapshot.Count() == 1 ? " process" : " processes") +
            " in blocking\n";

    std::vector<Row> rows = {{"spid", "blocked by", "host", "program", "login", "database",
                              "seconds", "status", "command"}};
    for (const TProcessItem& item : snapshot)
        rows.push_back(RowOf(item));
    std::array<size_t, kColumns> widths{};
    for (const Row& row : rows)
        for (size_t c = 0; c < kColumns; ++c)
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    for (const Row& row : rows) {
        std::string line;
        for (size_t c = 0; c < kColumns; ++c) {
            if (c > 0)
                line += "  ";
            line += row[c];
            if (c + 1 < kColumns)
                line.append(widths[c] - DisplayWidth(row[c]), ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text + "\n";  // a blank line between two snapshots
}

}  // namespace quenvar
