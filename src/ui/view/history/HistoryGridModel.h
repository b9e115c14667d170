#pragma once

#include <QAbstractTableModel>

#include "engine/process/ProcessList.h"

namespace quenvar::ui {

// The rows of a recorded snapshot under the sixteen columns of the process grids.
class THistoryGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit THistoryGridModel(QObject* parent = nullptr);

    void SetSnapshot(TProcessList snapshot);
    void Clear();
    const TProcessList& Snapshot() const { return snapshot_; }

    // The column's index by its grid name ("ProcessID", "SQL" ...), or -1.
    static int ColumnIndex(const QString& name);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TProcessList snapshot_;
};

}  // namespace quenvar::ui
