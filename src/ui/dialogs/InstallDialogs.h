#pragma once

class QWidget;

namespace quenvar::ui {

struct MainFormDialogs;

// Fills the main window's server, group and options hooks with the dialogs of this library.
// The options dialog is made once, on first use, as a child of owner, and lives as long as it.
// loopbackDiscovery: the server name list asks only this machine (the demo).
void InstallDialogs(MainFormDialogs& dialogs, QWidget* owner, bool loopbackDiscovery = false);

}  // namespace quenvar::ui
