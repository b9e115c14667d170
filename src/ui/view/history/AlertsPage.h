#pragma once

#include <QPoint>

#include "platform/DateTime.h"
#include "view/ViewPage.h"

class QAction;
class QMenu;
class QTableWidget;

namespace quenvar::ui {

class TTrackForm;

// The Alerts page: the alerts stored in the history file, oldest first.
class TAlertsPage : public TViewPage {
    Q_OBJECT
public:
    // Grid columns by position.
    enum Column { Graph, Time, Message, Status, ID, Result, ColumnCount };

    explicit TAlertsPage(QWidget* parent = nullptr);

    // Reads the alerts again and merges them into the grid: rows of alerts that are gone are
    // removed, new alerts are appended, the rest stay as they are.
    void RefreshAlerts();

    QList<QAction*> ToolbarActions() const override;
    // Every showing of the page reads the alerts afresh.
    void EnsureLoaded() override;
    void Reset() override;

    void btnAlertOpenClick();
    void btnAlertBlockEventClick();
    void btnAlertSettingClick();
    void btnAlertClearClick();

    // The mail status as the grid shows it: "Disabled", "Successful", "Fail", or empty.
    static QString StatusText(int status);

    QTableWidget* GridViewAlert() const { return grid_; }
    QMenu* PopupAlert() const { return popup_; }
    // The details window the page opens messages in: the one given (the view's, shared with the
    // process details), else one of the page's own made on first use.
    void SetTrackForm(TTrackForm* form) { trackForm_ = form; }
    TTrackForm* TrackForm();

signals:
    // "Blocked Event": show the History page at the alert's moment.
    void JumpToMoment(quenvar::TDateTime moment);
    // "Setting": the options dialog on its Alerts page.
    void SettingRequested();

private:
    void BuildGrid();
    void BuildActions();
    int SelectedRow() const;
    void AppendAlertRow(int64_t id, TDateTime time, const QString& message, int status,
                        const QString& result);
    void GridViewAlertMouseDown(const QPoint& position);

    QTableWidget* grid_;
    QMenu* popup_;
    QAction* btnAlertBlockEvent_;
    QAction* btnAlertOpen_;
    QAction* btnAlertSetting_;
    QAction* btnAlertClear_;
    TTrackForm* trackForm_ = nullptr;
};

}  // namespace quenvar::ui
