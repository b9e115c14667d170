#pragma once

#include <QTableView>

namespace quenvar::ui {

class TProcessGridModel;

// A report-style grid of processes over a TProcessGridModel: rows of 18 pixels (more when the
// font needs it), whole-row selection, one selected row at a time, columns that keep their order
// and widths from the column table, texts cut with an ellipsis and a hint with the whole text
// when a cell's text does not fit.
class TProcessGrid : public QTableView {
    Q_OBJECT
public:
    TProcessGrid(TProcessGridModel* model, QWidget* parent = nullptr);

    TProcessGridModel* ProcessModel() const { return model_; }
    // The selected row, or -1 when the grid has no selected row.
    int SelectedRow() const;

protected:
    // A selected row whose process leaves the grid takes the selection with it: the row below
    // must not become selected in its place, or an action meant for one process would hit another.
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    TProcessGridModel* model_;
};

}  // namespace quenvar::ui
