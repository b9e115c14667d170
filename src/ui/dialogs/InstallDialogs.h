#pragma once

class QWidget;

namespace quenvar::ui {

struct MainFormDialogs;

// Fills the main window's server, group and options hooks with the dialogs of this library.
// The options dialog is made once, on first use, as a child of owner, and lives as long as it.
void InstallDialogs(MainFormDialogs& dialogs, QWidget* owner);

}  // namespace quenvar::ui
