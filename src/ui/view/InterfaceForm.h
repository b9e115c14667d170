#pragma once

#include <QWidget>

#include "engine/process/ProcessList.h"
#include "windows/DropZoneSeries.h"

class QLabel;
class QStackedWidget;

namespace quenvar {
class TServerInfo;
}

namespace quenvar::ui {

// One server's view on its own sheet of the main window: the pages Monitor, Process Blocking,
// History, Reporting and Alerts (0 to 4), chosen by the server's page nodes in the tree. This is
// the frame the main window talks to; the pages' contents live in their own classes.
class TInterfaceForm : public QWidget {
    Q_OBJECT
public:
    static const QStringList& PageNames();

    explicit TInterfaceForm(QWidget* parent = nullptr);

    // The server shown; it outlives the view (the main window frees the view first).
    void SetServer(TServerInfo* server);
    TServerInfo* Server() const { return server_; }

    int PageIndex() const;
    void ShowPage(int pageIndex);
    void UpdateToolbar(int pageIndex);
    void EnsureHistoryLoaded(int pageIndex);
    // Lets go of the view's own connection to the history file (monitoring went off, or the file
    // is about to be replaced or cleared).
    void CloseHistory();
    // The history file was replaced or cleared: what was read from it is stale.
    void ResetHistory();
    // The newest poll's snapshot (from the release timer).
    void ShowSnapshot(const TProcessList& snapshot);
    // The last 200 values of the live chart, newest first: what the drop zone strip draws.
    const TDropZoneSeries& DropZone() const { return dropZone_; }

private:
    TServerInfo* server_ = nullptr;
    QLabel* title_;
    QStackedWidget* pages_;
    TDropZoneSeries dropZone_;
};

}  // namespace quenvar::ui
