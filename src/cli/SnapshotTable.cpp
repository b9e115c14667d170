/*
 * Renders a process snapshot as console text. A header row and one row per process are built from
 * the same ProcessConsoleColumns list. Each column's width is the widest display width in it, and
 * every cell except the last is padded to that width.
 */
#include "SnapshotTable.h"

#include <vector>

#include "engine/process/ProcessColumns.h"

namespace quenvar {

namespace {

using Row = std::vector<std::string>;

// Characters on the screen: UTF-8 continuation bytes take no column.
size_t DisplayWidth(const std::string& text) {
    // Counts every byte except the 10xxxxxx continuation bytes, so "é" (two bytes) counts as 1; a
    // double-width character still counts as one column.
    size_t width = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++width;
    return width;
}

Row HeaderRow() {
    Row row;
    for (const TProcessColumn* column : ProcessConsoleColumns())
        row.emplace_back(column->console.header);
    return row;
}

Row RowOf(const TProcessItem& item) {
    Row row;
    for (const TProcessColumn* column : ProcessConsoleColumns()) {
        std::string text = ColumnValueText(item, *column);
        // Only an exact "0" becomes "-" in a zeroAsDash column; "00" or "0.0" stay as they are.
        row.push_back(column->console.zeroAsDash && text == "0" ? "-" : text);
    }
    return row;
}

}  // namespace

std::string FormatSnapshotTable(const TProcessList& snapshot, TDateTime localTime) {
    std::string text = FormatDateTime(localTime) + "  ";
    if (snapshot.Empty())
        return text + "no blocking\n";
    text += std::to_string(snapshot.Count()) + (snapshot.Count() == 1 ? " process" : " processes") +
            " in blocking\n";

    std::vector<Row> rows = {HeaderRow()};
    for (const TProcessItem& item : snapshot)
        rows.push_back(RowOf(item));
    const size_t columns = rows.front().size();
    std::vector<size_t> widths(columns, 0);
    for (const Row& row : rows)
        for (size_t c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    for (const Row& row : rows) {
        std::string line;
        for (size_t c = 0; c < columns; ++c) {
            if (c > 0)
                line += "  ";
            line += row[c];
            if (c + 1 < columns)
                line.append(widths[c] - DisplayWidth(row[c]), ' ');
        }
        // Trims padding left by empty trailing cells; on an all-space line find_last_not_of
        // returns npos, and npos + 1 wraps to 0, which empties the line.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text + "\n";  // a blank line between two snapshots
}

}  // namespace quenvar
