#pragma once

#include <QAbstractTableModel>
#include <string_view>
#include <vector>

#include "engine/process/ProcessList.h"

namespace quenvar {
struct TProcessColumn;
}

namespace quenvar::ui {

// The rows of a process grid (the current blocking grid, the history grid): one row per process,
// in the sixteen columns of the engine's column table. Rows are found again by their process id,
// so a merged snapshot keeps every row that is still in it where it was.
class TProcessGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TProcessGridModel(QObject* parent = nullptr);

    // The history grid shows its ProcessID column right-aligned; the live grid left-aligned.
    void SetProcessIDAlignment(Qt::Alignment alignment) { processIdAlignment_ = alignment; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Merges a snapshot into the rows: rows whose process left the snapshot go; every item
    // rewrites the row of its process id, or is appended at the bottom when it has none. Items
    // sharing a process id share one row, which shows the later item. No sorting.
    void FillProcessGrid(const TProcessList& list);

    // The process behind a row, and a cell's text by column name ("Host", "ProcessID", "SQL" ...).
    const TProcessItem& Process(int row) const { return rows_.at(static_cast<size_t>(row)); }
    QString CellText(int row, std::string_view columnName) const;

    // The grid position of a column by name; -1 when the grid has no such column.
    static int ColumnIndex(std::string_view columnName);
    static const TProcessColumn& Column(int position);
    static QString CellText(const TProcessItem& item, const TProcessColumn& column);
    // Whole seconds as a time of day "hh:nn:ss": hours wrap at 24.
    static QString FormatDuration(int32_t seconds);

private:
    void RemoveRowsMissingFrom(const TProcessList& list);
    void EmitRowsChanged(int first, int last);

    std::vector<TProcessItem> rows_;
    Qt::Alignment processIdAlignment_ = Qt::AlignLeft;
};

}  // namespace quenvar::ui
