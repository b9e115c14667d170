/*
 * Presents one recorded process snapshot as a table model under the shared process grid columns.
 * Each cell is produced on demand from the column's description: IntegerValue reads numeric or
 * boolean fields through the column's member pointer, and DisplayValue formats them by cell kind.
 * SetSnapshot replaces all rows at once inside a model reset, so attached views requery
 * everything.
 */
#include "HistoryGridModel.h"

#include <QIcon>

#include "engine/process/ProcessColumns.h"
#include "windows/Icons.h"

namespace quenvar::ui {

namespace {

// The index is not range-checked here; data receives valid view indexes and headerData checks the
// section before calling.
const TProcessColumn& GridColumn(int index) {
    return *ProcessGridColumns()[static_cast<size_t>(index)];
}

// Hours wrap at 24: 3725 seconds gives "01:02:05", and 90061 seconds also gives "01:01:01".
QString DurationText(long long seconds) {
    const long long hours = (seconds / 3600) % 24;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Visits the column's member-pointer variant: integer fields are read directly, bools give 1 or 0,
// and date and text fields give 0.
long long IntegerValue(const TProcessItem& item, const TProcessColumn& column) {
    using I = TProcessItem;
    return std::visit(FieldVisitor{
                          [&](int32_t I::*field) -> long long { return item.*field; },
                          [&](int64_t I::*field) -> long long { return item.*field; },
                          [&](TDateTime I::*) -> long long { return 0; },
                          [&](std::string I::*) -> long long { return 0; },
                          [&](bool I::*field) -> long long { return item.*field ? 1 : 0; },
                      },
                      column.field);
}

// Number cells return the integer itself, not text; Image and None cells give an empty value for
// display.
QVariant DisplayValue(const TProcessItem& item, const TProcessColumn& column) {
    switch (column.grid.cell) {
        case TGridCell::Number:
            return IntegerValue(item, column);
        case TGridCell::Duration:
            return DurationText(IntegerValue(item, column));
        case TGridCell::Text:
        case TGridCell::DateTime:
            return QString::fromStdString(ColumnValueText(item, column));
        case TGridCell::Image:
        case TGridCell::None:
            break;
    }
    return {};
}

}  // namespace

THistoryGridModel::THistoryGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// beginResetModel must come before the swap so views drop their old rows before the count changes.
void THistoryGridModel::SetSnapshot(TProcessList snapshot) {
    beginResetModel();
    snapshot_ = std::move(snapshot);
    endResetModel();
}

void THistoryGridModel::Clear() {
    SetSnapshot({});
}

// A linear search comparing the UTF-8 grid name exactly; an unknown or differently cased name
// gives -1.
int THistoryGridModel::ColumnIndex(const QString& name) {
    const auto columns = ProcessGridColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (QString::fromUtf8(columns[i]->grid.name.data(),
                              static_cast<qsizetype>(columns[i]->grid.name.size())) == name)
            return static_cast<int>(i);
    return -1;
}

int THistoryGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : snapshot_.Count();
}

int THistoryGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ProcessGridColumns().size());
}

// A row at or past the snapshot's count gives nothing, which covers a view asking during a change
// of snapshot.
QVariant THistoryGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= snapshot_.Count())
        return {};
    const TProcessItem& item = snapshot_.Items(index.row());
    const TProcessColumn& column = GridColumn(index.column());
    const bool image = column.grid.cell == TGridCell::Image;
    // Image columns show only an icon chosen by whether the field is non-zero, never text.
    if (role == Qt::DecorationRole && image)
        return Icons::Row(IntegerValue(item, column) != 0 ? 1 : 0);
    if (role == Qt::DisplayRole && !image)
        return DisplayValue(item, column);
    if (role == Qt::TextAlignmentRole && column.grid.cell == TGridCell::Number)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Text cells carry their full text as a tooltip, for values too long for the column.
    if (role == Qt::ToolTipRole && column.grid.cell == TGridCell::Text)
        return QString::fromStdString(ColumnValueText(item, column));
    return {};
}

// Only horizontal display captions are given; row headers and other roles stay empty.
QVariant THistoryGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    const std::string_view caption = GridColumn(section).grid.caption;
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

}  // namespace quenvar::ui
