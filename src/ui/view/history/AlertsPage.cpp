/*
 * Shows the alerts from the history file in a six-column grid with toolbar actions and a context
 * menu. RefreshAlerts reads every alert through the page's history source and merges them into the
 * grid by alert id. Each row keeps its id in the ID cell and its day-number time in the Time cell
 * as user data, and the actions read them back from there. "Blocked Event" (also a double-click)
 * and "Setting" only emit signals for the view to act on. "Clear" deletes the stored alerts after
 * the user confirms. Read and delete errors are shown in a message box.
 */
#include "AlertsPage.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/history/HistoryReader.h"
#include "engine/history/TraceInfo.h"
#include "view/QtDateTime.h"
#include "view/track/TrackForm.h"
#include "windows/Icons.h"
#include "windows/MessageBox.h"

namespace quenvar::ui {

namespace {

// Fixed height of every row; the header is 4 pixels taller.
constexpr int kRowHeight = 18;
// Row icon index shown in each alert's Graph cell.
constexpr int kAlertImage = 2;

// name goes into the header's user data, caption is the header text, and width is in pixels; a
// column that is not visible is hidden but still filled.
struct ColumnSpec {
    const char* name;
    const char* caption;
    int width;
    bool visible;
};

// By position: TAlertsPage::Column.
constexpr ColumnSpec kColumns[] = {
    {"Graph", "", 22, true},           {"Time", "Time", 125, true},
    {"Message", "Message", 450, true}, {"Status", "Mail Status", 80, true},
    {"ID", "ID", 80, false},           {"Result", "Result", 80, false},
};

QAction* MakeAction(QObject* parent, const QString& name, const QString& caption, Icons::Id icon) {
    auto* action = new QAction(Icons::Get(icon), caption, parent);
    action->setObjectName(name);
    return action;
}

// Cells can be selected but not edited.
QTableWidgetItem* TextCell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return cell;
}

void ReportFailure(QWidget* parent, const std::exception& failure) {
    MessageBox::error(parent, QString::fromStdString(failure.what()));
}

}  // namespace

TAlertsPage::TAlertsPage(QWidget* parent) : TViewPage(parent) {
    setObjectName(QStringLiteral("PageAlerts"));
    BuildGrid();
    BuildActions();
}

void TAlertsPage::BuildGrid() {
    grid_ = new QTableWidget(0, ColumnCount, this);
    grid_->setObjectName(QStringLiteral("GridViewAlert"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid_->horizontalHeader()->setSectionsMovable(false);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->horizontalHeader()->setFixedHeight(kRowHeight + 4);
    grid_->horizontalHeader()->setStretchLastSection(false);
    // kColumns is read by Column value, so its entries must stay in the enum's order.
    for (int column = 0; column < ColumnCount; ++column) {
        auto* header = new QTableWidgetItem(QString::fromLatin1(kColumns[column].caption));
        header->setData(Qt::UserRole, QString::fromLatin1(kColumns[column].name));
        grid_->setHorizontalHeaderItem(column, header);
        grid_->setColumnWidth(column, kColumns[column].width);
        grid_->setColumnHidden(column, !kColumns[column].visible);
    }
    // The whole date-time stays readable in fonts wider than the one the width was made for.
    const int timeWidth =
        grid_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 12;
    // The column never gets narrower than 125: if the sample text measures 150 pixels, the column
    // gets 162.
    grid_->setColumnWidth(Time, std::max(kColumns[Time].width, timeWidth));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);

    connect(grid_, &QTableWidget::customContextMenuRequested, this,
            &TAlertsPage::GridViewAlertMouseDown);
    // Double-clicking any cell acts like "Blocked Event" on the current row.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { btnAlertBlockEventClick(); });
}

void TAlertsPage::BuildActions() {
    btnAlertBlockEvent_ = MakeAction(this, QStringLiteral("btnAlertBlockEvent"),
                                     QStringLiteral("Blocked Event"), Icons::Id::BlockedEvent);
    btnAlertOpen_ = MakeAction(this, QStringLiteral("btnAlertOpen"), QStringLiteral("Open Message"),
                               Icons::Id::OpenMessage);
    btnAlertSetting_ = MakeAction(this, QStringLiteral("btnAlertSetting"),
                                  QStringLiteral("Setting"), Icons::Id::Setting);
    btnAlertClear_ = MakeAction(this, QStringLiteral("btnAlertClear"), QStringLiteral("Clear"),
                                Icons::Id::Clear);
    connect(btnAlertBlockEvent_, &QAction::triggered, this, &TAlertsPage::btnAlertBlockEventClick);
    connect(btnAlertOpen_, &QAction::triggered, this, &TAlertsPage::btnAlertOpenClick);
    connect(btnAlertSetting_, &QAction::triggered, this, &TAlertsPage::btnAlertSettingClick);
    connect(btnAlertClear_, &QAction::triggered, this, &TAlertsPage::btnAlertClearClick);

    // The context menu holds only Open and Blocked Event; Setting and Clear are on the toolbar
    // only.
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupAlert"));
    popup_->addAction(btnAlertOpen_);
    popup_->addAction(btnAlertBlockEvent_);
}

QList<QAction*> TAlertsPage::ToolbarActions() const {
    // Each nullptr becomes a separator in the view's toolbar.
    return {btnAlertBlockEvent_, btnAlertOpen_, nullptr, btnAlertSetting_, nullptr, btnAlertClear_};
}

void TAlertsPage::EnsureLoaded() {
    RefreshAlerts();
}

void TAlertsPage::Reset() {
    // Only the rows go; the next RefreshAlerts appends every stored alert again.
    grid_->setRowCount(0);
}

QString TAlertsPage::StatusText(int status) {
    switch (status) {
        case 0:
            return QStringLiteral("Disabled");
        case 1:
            return QStringLiteral("Successful");
        case 2:
            return QStringLiteral("Fail");
        default:
            // Unknown codes give an empty cell.
            return {};
    }
}

void TAlertsPage::RefreshAlerts() {
    TTraceInfo* history = History();
    // With no connection the grid stays as it is.
    if (!history)
        return;
    std::vector<THistoryAlert> alerts;
    try {
        alerts = THistoryReader(*history).Alerts();
    } catch (const std::exception& failure) {
        ReportFailure(this, failure);
        // After a read error the grid is left unchanged.
        return;
    }
    grid_->setUpdatesEnabled(false);
    // Merging by id: if the grid shows 1, 2 and 3 and the file holds 2, 3 and 4, row 1 is removed,
    // rows 2 and 3 stay, and 4 is appended after them.
    QSet<qint64> stored;
    for (const THistoryAlert& alert : alerts)
        stored.insert(alert.id);
    QSet<qint64> shown;
    // Going backwards keeps the indexes of rows not yet checked valid while rows are removed.
    for (int row = grid_->rowCount() - 1; row >= 0; --row) {
        const qint64 id = grid_->item(row, ID)->data(Qt::UserRole).toLongLong();
        if (stored.contains(id))
            shown.insert(id);
        else
            grid_->removeRow(row);
    }
    for (const THistoryAlert& alert : alerts)
        if (!shown.contains(alert.id))
            AppendAlertRow(alert.id, alert.ct, QString::fromStdString(alert.message), alert.status,
                           QString::fromStdString(alert.result));
    grid_->setUpdatesEnabled(true);
}

void TAlertsPage::AppendAlertRow(int64_t id, TDateTime time, const QString& message, int status,
                                 const QString& result) {
    const int row = grid_->rowCount();
    grid_->insertRow(row);
    auto* graph = TextCell(QString());
    graph->setIcon(Icons::Row(kAlertImage));
    grid_->setItem(row, Graph, graph);
    auto* timeCell =
        TextCell(QDateTimeFromDayNumber(time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // The raw day number is kept so that Open and Blocked Event get the full value, not the text
    // rounded to seconds.
    timeCell->setData(Qt::UserRole, time);
    grid_->setItem(row, Time, timeCell);
    grid_->setItem(row, Message, TextCell(message));
    grid_->setItem(row, Status, TextCell(StatusText(status)));
    auto* idCell = TextCell(QString::number(id));
    // RefreshAlerts matches rows on this qint64 id.
    idCell->setData(Qt::UserRole, static_cast<qint64>(id));
    grid_->setItem(row, ID, idCell);
    grid_->setItem(row, Result, TextCell(result));
}

int TAlertsPage::SelectedRow() const {
    const int row = grid_->currentRow();
    // -1 when no row is current; every action checks this first.
    return row >= 0 && row < grid_->rowCount() ? row : -1;
}

TTrackForm* TAlertsPage::TrackForm() {
    // Made once, with the page as parent, unless SetTrackForm gave one.
    if (!trackForm_)
        trackForm_ = new TTrackForm(this);
    return trackForm_;
}

void TAlertsPage::btnAlertOpenClick() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    TrackForm()->ShowText(QStringLiteral("Alert Message"), grid_->item(row, Message)->text(),
                          grid_->item(row, Status)->text(), grid_->item(row, Result)->text(),
                          grid_->item(row, Time)->data(Qt::UserRole).toDouble());
}

void TAlertsPage::btnAlertBlockEventClick() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    emit JumpToMoment(grid_->item(row, Time)->data(Qt::UserRole).toDouble());
}

void TAlertsPage::btnAlertSettingClick() {
    emit SettingRequested();
}

void TAlertsPage::btnAlertClearClick() {
    // With an empty grid no question is asked and nothing is deleted, even if the file holds
    // alerts the grid has not read.
    if (grid_->rowCount() == 0)
        return;
    const auto answer =
        MessageBox::question(this, QStringLiteral("Do you want to clear all alert message?"),
                             QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    // The user is asked before the history is opened; if it cannot be opened after Ok, nothing is
    // deleted.
    TTraceInfo* history = History();
    if (!history)
        return;
    try {
        THistoryReader(*history).DeleteAllAlerts();
    } catch (const std::exception& failure) {
        ReportFailure(this, failure);
        return;
    }
    // The rows are cleared only after the delete has succeeded.
    grid_->setRowCount(0);
}

void TAlertsPage::GridViewAlertMouseDown(const QPoint& position) {
    if (SelectedRow() < 0)
        return;
    // The menu position comes in viewport coordinates, so it is mapped from the viewport.
    popup_->popup(grid_->viewport()->mapToGlobal(position));
}

}  // namespace quenvar::ui
