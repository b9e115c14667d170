/*
 * Describes the 22 columns of a process row in one table: the name in the result, the TProcessItem
 * field it fills, how it is read, its cut length, its place, name, caption, width and cell kind in
 * the grid, and its place and header in the console. The accessors derive the readable, grid and
 * console lists from the table once, on first call, and return spans over storage that lives as
 * long as the program.
 */
#include "engine/process/ProcessColumns.h"

#include <algorithm>
#include <array>

#include "engine/process/FieldText.h"

namespace quenvar {

namespace {

using R = TColumnRead;
using G = TGridCell;
using I = TProcessItem;
// Short text columns keep up to this many characters; 0 in the cut column means no cut.
constexpr size_t kCut = kShortFieldLength;

// clang-format off
constexpr std::array<TProcessColumn, 22> kColumns = {{
    // name            field              read             cut   grid: position, name, caption, width, cell                      console: position, header
    {"dt",           &I::dt,           R::Always,       0,    {4,  "Duration",   "Duration",     85,  G::Duration}, {6, "seconds"}},
    {"ct",           &I::ct,           R::WholeSeconds, 0,    {},                                                  {}},
    {"dbname",       &I::dbname,       R::Always,       kCut, {13, "Database",   "Database",     100, G::Text},     {5, "database"}},
    {"blockname",    &I::blockname,    R::Always,       kCut, {3,  "Blocked",    "Blocked",      150, G::Text},     {}},
    {"spid",         &I::spid,         R::Always,       0,    {1,  "ProcessID",  "Process ID",   85,  G::Number},   {0, "spid"}},
    {"kpid",         &I::kpid,         R::Always,       0,    {},                                                  {}},
    {"blocked",      &I::blocked,      R::Always,       0,    {0,  "Graph",      "",             22,  G::Image},    {1, "blocked by", true}},
    {"cpu",          &I::cpu,          R::Always,       0,    {5,  "CPU",        "CPU",          60,  G::Number},   {}},
    {"physical_io",  &I::physical_io,  R::Always,       0,    {6,  "PhysicalIO", "Physical I/O", 80,  G::Number},   {}},
    {"memusage",     &I::memusage,     R::Always,       0,    {7,  "Memory",     "Memory",       80,  G::Number},   {}},
    {"login_time",   &I::login_time,   R::Always,       0,    {9,  "LoginTime",  "Login time",   150, G::DateTime}, {}},
    {"last_batch",   &I::last_batch,   R::Always,       0,    {10, "LastBatch",  "Last batch",   150, G::DateTime}, {}},
    {"status",       &I::status,       R::Always,       kCut, {12, "Status",     "Status",       100, G::Text},     {7, "status"}},
    {"hostname",     &I::hostname,     R::Always,       kCut, {2,  "Host",       "Host",         150, G::Text},     {2, "host"}},
    {"cmd",          &I::cmd,          R::Always,       kCut, {14, "Command",    "Command",      120, G::Text},     {8, "command"}},
    {"nt_domain",    &I::nt_domain,    R::Always,       kCut, {},                                                  {}},
    {"nt_username",  &I::nt_username,  R::Always,       kCut, {8,  "LoginName",  "Login name",   150, G::Text},     {}},
    {"loginame",     &I::loginame,     R::Always,       kCut, {},                                                  {4, "login"}},
    {"program_name", &I::program_name, R::Always,       kCut, {11, "Program",    "Program",      100, G::Text},     {3, "program"}},
    {"sqlcommand",   &I::sqlcommand,   R::WhenPresent,  0,    {15, "SQL",        "SQL",          500, G::Text},     {}},
    {"newevent",     &I::newevent,     R::Never,        0,    {},                                                  {}},
    {"newblocking",  &I::newblocking,  R::Never,        0,    {},                                                  {}},
}};
// clang-format on

template <class Select>
std::vector<const TProcessColumn*> Pick(Select select) {
    // Collects pointers into kColumns, in table order, for each column select accepts; they stay
    // valid because the table is static.
    std::vector<const TProcessColumn*> picked;
    for (const TProcessColumn& column : kColumns)
        if (select(column))
            picked.push_back(&column);
    return picked;
}

template <class Position>
std::vector<const TProcessColumn*> PickOrdered(Position position) {
    // Only columns with a position of zero or more are kept.
    auto picked = Pick([&](const TProcessColumn& c) { return position(c) >= 0; });
    // The shown positions are all distinct, so the order is fully set even though std::sort is not
    // stable.
    std::sort(picked.begin(), picked.end(),
              [&](const TProcessColumn* a, const TProcessColumn* b) {
                  return position(*a) < position(*b);
              });
    return picked;
}

}  // namespace

// The whole table, in its own order.
std::span<const TProcessColumn> ProcessColumns() {
    return kColumns;
}

std::span<const TProcessColumn* const> ReadableProcessColumns() {
    // Every column but newevent and newblocking, which TrackEvents sets rather than the result.
    static const std::vector<const TProcessColumn*> columns =
        Pick([](const TProcessColumn& c) { return c.read != TColumnRead::Never; });
    return columns;
}

std::span<const TProcessColumn* const> ProcessGridColumns() {
    // By grid position: Graph first, then ProcessID, Host, Blocked, Duration and on up to SQL.
    static const std::vector<const TProcessColumn*> columns =
        PickOrdered([](const TProcessColumn& c) { return c.grid.position; });
    return columns;
}

std::span<const TProcessColumn* const> ProcessConsoleColumns() {
    // By console position: spid, blocked by, host, program, login, database, seconds, status,
    // command.
    static const std::vector<const TProcessColumn*> columns =
        PickOrdered([](const TProcessColumn& c) { return c.console.position; });
    return columns;
}

std::string JoinColumnNames(std::span<const TProcessColumn> columns) {
    // Names joined with ", ": spid and kpid give "spid, kpid", and no columns give an empty
    // string.
    std::string names;
    for (const TProcessColumn& column : columns)
        names += (names.empty() ? "" : ", ") + std::string(column.name);
    return names;
}

std::string JoinColumnNames(std::span<const TProcessColumn* const> columns) {
    // The same join over a list of column pointers, such as the accessors return.
    std::string names;
    for (const TProcessColumn* column : columns)
        names += (names.empty() ? "" : ", ") + std::string(column->name);
    return names;
}

std::string ColumnValueText(const TProcessItem& item, const TProcessColumn& column) {
    // Renders one field by its type: integers in decimal, times through FormatDateTime, texts as
    // stored, booleans as "1" or "0".
    return std::visit(
        FieldVisitor{
            [&](int32_t I::*field) { return std::to_string(item.*field); },
            [&](int64_t I::*field) { return std::to_string(item.*field); },
            [&](TDateTime I::*field) { return FormatDateTime(item.*field); },
            [&](std::string I::*field) { return item.*field; },
            [&](bool I::*field) { return std::string(item.*field ? "1" : "0"); },
        },
        column.field);
}

}  // namespace quenvar
