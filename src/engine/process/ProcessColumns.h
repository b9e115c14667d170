#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/process/ProcessList.h"

namespace quenvar {

// The field of a process record a column holds. Its type says how the value is read from a
// result, bound into a statement and shown: int32_t and int64_t integers, TDateTime day numbers,
// std::string texts, bool flags (stored as 0 or 1).
using TProcessField =
    std::variant<int32_t TProcessItem::*, int64_t TProcessItem::*, TDateTime TProcessItem::*,
                 std::string TProcessItem::*, bool TProcessItem::*>;

// Whether a column is read from a result of rows (the live blocking query or history rows).
enum class TColumnRead {
    Never,         // set by the poll, never read back (newevent, newblocking)
    Always,        // every result has the column
    WholeSeconds,  // every result has it; the value loses its milliseconds (ct)
    WhenPresent,   // read only when the result has the column (sqlcommand: history rows only)
};

// How a process grid shows a column's value.
enum class TGridCell {
    None,      // not in the grid
    Image,     // image index: 1 for a blocked process (value not 0), 0 for a head blocker
    Number,    // the integer
    Text,      // the text
    Duration,  // whole seconds as a time of day "hh:nn:ss" (hours wrap at 24)
    DateTime,  // "yyyy-mm-dd hh:nn:ss"
};

// A column of the process grids (the current blocking grid and the history grid).
struct TProcessGridColumn {
    int position = -1;          // 0-based; -1: not in the grid
    std::string_view name;      // the grid column's name
    std::string_view caption;   // header caption; empty for the image column
    int width = 0;              // in pixels
    TGridCell cell = TGridCell::None;
};

// A column of the console's snapshot table.
struct TProcessConsoleColumn {
    int position = -1;  // 0-based; -1: not shown
    std::string_view header;
    bool zeroAsDash = false;  // 0 is shown as "-"
};

// One column of a process row: the SQL column, the record's field, how it is read, how long a
// stored text may be, and where the views show it.
struct TProcessColumn {
    std::string_view name;  // the SQL column, named like the field
    TProcessField field;
    TColumnRead read = TColumnRead::Always;
    size_t cutLength = 0;  // stored text: cut to this many characters and trimmed; 0 keeps it whole
    TProcessGridColumn grid;
    TProcessConsoleColumn console;
};

// Every column of a process row in the order of the traceinfo table. firstseen is no column:
// it belongs to the monitor alone.
std::span<const TProcessColumn> ProcessColumns();

// The columns read from a result (TColumnRead other than Never), in table order.
std::span<const TProcessColumn* const> ReadableProcessColumns();

// The sixteen grid columns, in position order.
std::span<const TProcessColumn* const> ProcessGridColumns();

// The console table's columns, in position order.
std::span<const TProcessColumn* const> ProcessConsoleColumns();

// Column names joined by ", " (for the column list of a statement).
std::string JoinColumnNames(std::span<const TProcessColumn> columns);
std::string JoinColumnNames(std::span<const TProcessColumn* const> columns);

// The value of a column as plain text: integers in decimal, date-times "YYYY-MM-DD HH:MM:SS",
// texts as they are, flags "0" or "1".
std::string ColumnValueText(const TProcessItem& item, const TProcessColumn& column);

// Helper for std::visit over a TProcessField.
template <class... Handlers>
struct FieldVisitor : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
FieldVisitor(Handlers...) -> FieldVisitor<Handlers...>;

}  // namespace quenvar
