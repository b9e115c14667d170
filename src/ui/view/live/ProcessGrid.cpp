/*
 * Sets up a read-only QTableView with single whole-row selection over a TProcessGridModel, taking
 * column widths from ProcessGridColumns. Its delegate reads the full cell text from the model's
 * tooltip role and shows it only when the cell cuts it. SelectedRow is how the pages pick a
 * process, and rowsAboutToBeRemoved clears the selection before the rows it points at disappear.
 */
#include "ProcessGrid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "ProcessGridModel.h"
#include "engine/process/ProcessColumns.h"

namespace quenvar::ui {

namespace {

// The smallest row height; a larger font raises it to the font's height plus 4.
constexpr int kRowHeight = 18;

// Shows a cell's whole text as a hint only when the cell cuts it.
class CutTextHintDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::ToolTipRole).toString();
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        // Text is laid out with the focus frame margin plus one pixel on each side, so that
        // padding counts toward the width.
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        const bool cut = cell.fontMetrics.horizontalAdvance(text) + margin > option.rect.width();
        if (text.isEmpty() || !cut) {
            QToolTip::hideText();
            // Returning true without showing anything keeps the default tooltip away from a text
            // that fits.
            return true;
        }
        // Passing the cell's rect hides the hint once the mouse leaves that cell.
        QToolTip::showText(event->globalPos(), text, view, option.rect);
        return true;
    }
};

}  // namespace

TProcessGrid::TProcessGrid(TProcessGridModel* model, QWidget* parent)
    : QTableView(parent), model_(model) {
    setModel(model);
    setItemDelegate(new CutTextHintDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    setAlternatingRowColors(false);
    setShowGrid(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    const int rowHeight = std::max(kRowHeight, fontMetrics().height() + 4);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setFixedHeight(rowHeight + 2);
    horizontalHeader()->setStretchLastSection(false);
    const auto columns = ProcessGridColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        setColumnWidth(static_cast<int>(i), columns[i]->grid.width);
    // Column 0 keeps its width from the column table; the user cannot resize it.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
}

void TProcessGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    const int current = currentIndex().row();
    const int selected = SelectedRow();
    auto removed = [&](int row) { return row >= start && row <= end; };
    if (selectionModel() && (removed(current) || removed(selected)))
        selectionModel()->clear();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

int TProcessGrid::SelectedRow() const {
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const int row = rows.first().row();
    // The row is checked against the model again, so a stale selection reads as -1.
    return row >= 0 && row < model_->rowCount() ? row : -1;
}

}  // namespace quenvar::ui
