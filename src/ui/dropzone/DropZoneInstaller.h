#pragma once

#include <QList>
#include <memory>

#include "dropzone/DropZoneBand.h"

namespace quenvar::ui {

class TMainForm;
class TSuspendForm;
struct MainFormDialogs;

// One band per server of the main window's list that has a view, in the list's order.
QList<TDropZoneBand> ServerBands(TMainForm& mainForm);

// Builds the drop zone strip for the main window: it paints the window's servers, the window's
// hooks for it (number of servers, show or hide, opacity) are filled in dialogs, its "Monitor"
// button follows the strip, a double click on the strip brings the window back, and the strip
// closes with the window's final step. The strip starts hidden; the caller keeps it until the
// program ends and then destroys it, which stores its placement.
std::unique_ptr<TSuspendForm> InstallDropZone(TMainForm& mainForm, MainFormDialogs& dialogs);

}  // namespace quenvar::ui
