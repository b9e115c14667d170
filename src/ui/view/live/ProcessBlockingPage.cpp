/*
 * Wires the grid's context menu and double-click to the popup's actions and runs a kill on a
 * worker thread. A kill needs a selected row and a confirmed question. It then reads the settings
 * source, sets killing_ and signals busy before handing the work to RunInBackground. EndKill
 * clears the flag, shows any error and reports the outcome.
 */
#include "ProcessBlockingPage.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include "KillConnection.h"
#include "ProcessDetails.h"
#include "ProcessGrid.h"
#include "ProcessGridModel.h"
#include "registry/BackgroundTask.h"
#include "windows/Icons.h"
#include "windows/MessageBox.h"

namespace quenvar::ui {

TProcessBlockingPage::TProcessBlockingPage(QWidget* parent)
    : TViewPage(parent),
      model_(new TProcessGridModel(this)),
      grid_(new TProcessGrid(model_, this)),
      popup_(new QMenu(this)),
      killConnection_(std::make_shared<TKillConnection>()) {
    setObjectName(QStringLiteral("PageProcessBlocking"));
    grid_->setObjectName(QStringLiteral("GridViewProcess"));
    popup_->setObjectName(QStringLiteral("PopupProcess"));

    QAction* kill = popup_->addAction(Icons::Get(Icons::Id::Kill), QStringLiteral("Kill Process"));
    kill->setObjectName(QStringLiteral("btnKillProcess"));
    connect(kill, &QAction::triggered, this, &TProcessBlockingPage::btnKillProcessClick);
    QAction* details =
        popup_->addAction(Icons::Get(Icons::Id::Details), QStringLiteral("Details"));
    details->setObjectName(QStringLiteral("btnProcessDetails"));
    connect(details, &QAction::triggered, this, &TProcessBlockingPage::btnProcessDetailsClick);

    connect(grid_, &QWidget::customContextMenuRequested, this,
            &TProcessBlockingPage::GridViewProcessMouseDown);
    connect(grid_, &QAbstractItemView::doubleClicked, this,
            &TProcessBlockingPage::btnProcessDetailsClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
}

TProcessBlockingPage::~TProcessBlockingPage() = default;

void TProcessBlockingPage::FillProcessGrid(const TProcessList& snapshot) {
    model_->FillProcessGrid(snapshot);
}

void TProcessBlockingPage::GridViewProcessMouseDown(const QPoint& position) {
    // A right-click with no selected row shows no popup, so the actions are only offered for a
    // row.
    if (grid_->SelectedRow() < 0)
        return;
    popup_->popup(grid_->viewport()->mapToGlobal(position));
}

void TProcessBlockingPage::btnProcessDetailsClick() {
    ShowProcessDetails(this, *model_, grid_->SelectedRow());
}

void TProcessBlockingPage::btnKillProcessClick() {
    const int row = grid_->SelectedRow();
    // A second kill is refused while the first one is still waiting for the server.
    if (row < 0 || killing_)
        return;
    const int processId = model_->Process(row).spid;
    const QString question = QStringLiteral("Do you want to kill %1 Process ID?").arg(processId);
    if (MessageBox::question(this, question) != QMessageBox::Yes)
        return;

    // Without a settings source, the kill uses default-constructed properties.
    const TConnectionProperties settings =
        settingsSource_ ? settingsSource_() : TConnectionProperties{};
    killing_ = true;
    emit BusyChanged(true);
    // The worker lambda copies this pointer, the settings and the id, so it touches no member of
    // the page.
    std::shared_ptr<TKillConnection> connection = killConnection_;
    RunInBackground(
        this, [connection, settings, processId] { connection->Kill(settings, processId); },
        [this](const QString& error) { EndKill(error); });
}

// Busy ends before the error box is shown, and KillFinished then reports the same text; EndKill
// treats an empty text as success.
void TProcessBlockingPage::EndKill(const QString& error) {
    killing_ = false;
    emit BusyChanged(false);
    if (!error.isEmpty())
        MessageBox::error(this, error);
    emit KillFinished(error);
}

}  // namespace quenvar::ui
