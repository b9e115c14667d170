/*
 * Checks the row against the model, captions the window with the row's Host and ProcessID cells,
 * and shows the SQL cell's text in a TTrackForm made on the stack.
 */
#include "ProcessDetails.h"

#include "ProcessGridModel.h"
#include "view/track/TrackForm.h"

namespace quenvar::ui {

void ShowProcessDetails(QWidget* parent, const TProcessGridModel& model, int row) {
    if (row < 0 || row >= model.rowCount())
        return;
    const QString caption = model.CellText(row, "Host") + QLatin1Char('(') +
                            model.CellText(row, "ProcessID") + QStringLiteral(") Last T-SQL");
    TTrackForm details(parent);
    details.ShowSQL(caption, model.CellText(row, "SQL"));
}

}  // namespace quenvar::ui
