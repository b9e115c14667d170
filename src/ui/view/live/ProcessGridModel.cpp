/*
 * Holds one TProcessItem per row and answers the view through the engine's column table, which
 * decides per column whether a cell is an image, a duration or text. FillProcessGrid merges a
 * snapshot in three steps. Rows whose process id is gone are removed. Surviving rows are rewritten
 * in place under one dataChanged. New ids are appended in one insert. Rows are never reordered, so
 * a row keeps its position from one snapshot to the next until its process leaves.
 */
#include "ProcessGridModel.h"

#include <QIcon>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/process/ProcessColumns.h"
#include "windows/Icons.h"

namespace quenvar::ui {

namespace {

// Image 1 for a process with a nonzero blocked value, 0 otherwise; the same number is given out
// through Qt::UserRole.
int BlockedImage(const TProcessItem& item) { return item.blocked != 0 ? 1 : 0; }

// One icon object per image, so that its rendered pixmaps are kept between paints.
const QIcon& RowIcon(int imageIndex) {
    static const QIcon headBlocker = Icons::Row(0);
    static const QIcon blockedProcess = Icons::Row(1);
    return imageIndex == 0 ? headBlocker : blockedProcess;
}

}  // namespace

TProcessGridModel::TProcessGridModel(QObject* parent) : QAbstractTableModel(parent) {}

int TProcessGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invalid root index has rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TProcessGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ProcessGridColumns().size());
}

// No bounds check: position must be a valid column index.
const TProcessColumn& TProcessGridModel::Column(int position) {
    return *ProcessGridColumns()[static_cast<size_t>(position)];
}

int TProcessGridModel::ColumnIndex(std::string_view columnName) {
    const auto columns = ProcessGridColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i]->grid.name == columnName)
            return static_cast<int>(i);
    return -1;
}

QString TProcessGridModel::FormatDuration(int32_t seconds) {
    const int64_t perDay = 86400;
    // The double modulo brings negative values into the day too: -1 gives 86399, shown as
    // 23:59:59, and 90061 gives 3661, shown as 01:01:01.
    const int64_t ofDay = ((static_cast<int64_t>(seconds) % perDay) + perDay) % perDay;
    return QStringLiteral("%1:%2:%3")
        .arg(ofDay / 3600, 2, 10, QLatin1Char('0'))
        .arg(ofDay / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(ofDay % 60, 2, 10, QLatin1Char('0'));
}

QString TProcessGridModel::CellText(const TProcessItem& item, const TProcessColumn& column) {
    switch (column.grid.cell) {
        case TGridCell::None:
        case TGridCell::Image:
            return {};
        case TGridCell::Duration:
            // A Duration column must hold an int32_t member pointer in its field, or std::get
            // throws std::bad_variant_access.
            return FormatDuration(item.*std::get<int32_t TProcessItem::*>(column.field));
        case TGridCell::Number:
        case TGridCell::Text:
        case TGridCell::DateTime:
            return QString::fromStdString(ColumnValueText(item, column));
    }
    return {};
}

QString TProcessGridModel::CellText(int row, std::string_view columnName) const {
    const int position = ColumnIndex(columnName);
    // An unknown column name or a row outside the model yields an empty string.
    if (position < 0 || row < 0 || row >= rowCount())
        return {};
    return CellText(Process(row), Column(position));
}

QVariant TProcessGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const TProcessItem& item = Process(index.row());
    const TProcessColumn& column = Column(index.column());
    const bool image = column.grid.cell == TGridCell::Image;
    switch (role) {
        case Qt::DisplayRole:
            return image ? QVariant() : QVariant(CellText(item, column));
        case Qt::ToolTipRole:
            // The tooltip carries the full text; the grid's delegate decides whether to show it.
            return image ? QVariant() : QVariant(CellText(item, column));
        case Qt::DecorationRole:
            return image ? QVariant(RowIcon(BlockedImage(item))) : QVariant();
        case Qt::UserRole:  // the image index, for whoever needs the number behind the picture
            return image ? QVariant(BlockedImage(item)) : QVariant();
        case Qt::TextAlignmentRole: {
            const Qt::Alignment horizontal =
                column.grid.name == "ProcessID" ? processIdAlignment_ : Qt::AlignLeft;
            return QVariant::fromValue(horizontal | Qt::AlignVCenter);
        }
        default:
            return {};
    }
}

QVariant TProcessGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(Column(section).grid.caption.data(),
                                 static_cast<qsizetype>(Column(section).grid.caption.size()));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

void TProcessGridModel::FillProcessGrid(const TProcessList& list) {
    // Removing first means the row numbers collected below are already final for the kept rows.
    RemoveRowsMissingFrom(list);

    // Rows never share a process id: an item only appends a row when none has its id.
    std::unordered_map<int32_t, size_t> rowOfProcess;
    rowOfProcess.reserve(rows_.size() + static_cast<size_t>(list.Count()));
    for (size_t row = 0; row < rows_.size(); ++row)
        rowOfProcess.emplace(rows_[row].spid, row);

    // Map entries at or above kept point into appended, not into rows_.
    const size_t kept = rows_.size();
    std::vector<TProcessItem> appended;
    int firstChanged = -1;
    int lastChanged = -1;
    for (const TProcessItem& item : list) {
        const auto found = rowOfProcess.find(item.spid);
        if (found == rowOfProcess.end()) {
            rowOfProcess.emplace(item.spid, kept + appended.size());
            appended.push_back(item);
        } else if (found->second >= kept) {
            appended[found->second - kept] = item;
        } else if (rows_[found->second] != item) {
            rows_[found->second] = item;
            const int row = static_cast<int>(found->second);
            firstChanged = firstChanged < 0 ? row : std::min(firstChanged, row);
            lastChanged = std::max(lastChanged, row);
        }
    }
    // Worked case: rows with ids 5, 7, 9 and a snapshot of 7, 11, a changed 9, then 11 again leave
    // rows 7, 9, 11, with row 1 reported changed and row 2 inserted holding the later 11.
    if (firstChanged >= 0)
        EmitRowsChanged(firstChanged, lastChanged);
    if (!appended.empty()) {
        beginInsertRows({}, static_cast<int>(kept), static_cast<int>(kept + appended.size() - 1));
        std::move(appended.begin(), appended.end(), std::back_inserter(rows_));
        endInsertRows();
    }
}

void TProcessGridModel::RemoveRowsMissingFrom(const TProcessList& list) {
    std::unordered_set<int32_t> present;
    present.reserve(static_cast<size_t>(list.Count()));
    for (const TProcessItem& item : list)
        present.insert(item.spid);
    auto missing = [&](int row) { return !present.contains(rows_[static_cast<size_t>(row)].spid); };

    // From the last row to the first, a run of neighbouring rows at a time.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (!missing(row))
            continue;
        const int last = row;
        while (row > 0 && missing(row - 1))
            --row;
        beginRemoveRows({}, row, last);
        rows_.erase(rows_.begin() + row, rows_.begin() + last + 1);
        endRemoveRows();
    }
}

void TProcessGridModel::EmitRowsChanged(int first, int last) {
    // The span covers every column of the rows from first to last.
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

}  // namespace quenvar::ui
