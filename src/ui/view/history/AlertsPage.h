#pragma once

#include "platform/DateTime.h"
#include "view/ViewPage.h"

namespace quenvar::ui {

// The Alerts page: the alerts stored in the history file, newest first.
class TAlertsPage : public TViewPage {
    Q_OBJECT
public:
    explicit TAlertsPage(QWidget* parent = nullptr);

    // Reads the alerts again and merges them into the grid.
    void RefreshAlerts();

signals:
    // "Blocked Event": show the History page at the alert's moment.
    void JumpToMoment(quenvar::TDateTime moment);
    // "Setting": the options dialog on its Alerts page.
    void SettingRequested();
};

}  // namespace quenvar::ui
