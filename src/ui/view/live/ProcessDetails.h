#pragma once

class QWidget;

namespace quenvar::ui {

class TProcessGridModel;

// "Details" of a process grid's row: the process's last statement in the modal details window,
// captioned host, process id in parentheses and " Last T-SQL" (APP01(57) Last T-SQL). A row
// outside the grid shows nothing. The live grid and the history grid share it.
void ShowProcessDetails(QWidget* parent, const TProcessGridModel& model, int row);

}  // namespace quenvar::ui
