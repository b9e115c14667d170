#pragma once

#include <functional>
#include <memory>

#include "engine/process/ProcessList.h"
#include "engine/sqlserver/ConnectionProperties.h"
#include "view/ViewPage.h"

class QMenu;

namespace quenvar::ui {

class TKillConnection;
class TProcessGrid;
class TProcessGridModel;

// The Process Blocking page: the current blocking snapshot as a grid, one row per process, with
// the popup "Kill Process" / "Details" on a selected row and "Details" on a double-click.
class TProcessBlockingPage : public TViewPage {
    Q_OBJECT
public:
    explicit TProcessBlockingPage(QWidget* parent = nullptr);
    ~TProcessBlockingPage() override;

    // Where a kill takes the server's connection settings from, read afresh for each kill.
    void SetSettingsSource(std::function<TConnectionProperties()> source) {
        settingsSource_ = std::move(source);
    }

    void FillProcessGrid(const TProcessList& snapshot);

    TProcessGrid* GridViewProcess() const { return grid_; }
    TProcessGridModel* ProcessModel() const { return model_; }
    QMenu* PopupProcess() const { return popup_; }
    bool Killing() const { return killing_; }

    // The handlers of the popup's items and of a double-click.
    void btnProcessDetailsClick();
    void btnKillProcessClick();

signals:
    // A kill runs on a worker thread: the view stays inert until it has answered.
    void BusyChanged(bool busy);
    // The kill has been answered; error is empty when the server ended the process.
    void KillFinished(const QString& error);

private:
    void GridViewProcessMouseDown(const QPoint& position);
    void EndKill(const QString& error);

    TProcessGridModel* model_;
    TProcessGrid* grid_;
    QMenu* popup_;
    std::function<TConnectionProperties()> settingsSource_;
    // Shared with a kill in progress, which may outlive the page.
    std::shared_ptr<TKillConnection> killConnection_;
    bool killing_ = false;
};

}  // namespace quenvar::ui
