/*
 * Runs the History page: a date chooser and prior/next buttons pick a day, LoadDay reads the
 * intervals overlapping it into the day series, and the chart shows one ten-minute page chosen by
 * the scroll bar. A press on the chart becomes a moment of that day, whose recorded snapshot fills
 * the process grid and whose second is marked on the chart. loadedDate_ of 0 means no day is
 * loaded, selectedMoment_ below 0 means no moment is chosen, and jumping_ tells LoadDay that
 * ShowMoment will set the scroll position itself. Programmatic changes of the date box and scroll
 * bar are made under signal blockers so they do not start a second load or redraw.
 */
#include "HistoryPage.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <cmath>

#include "DateEditBox.h"
#include "DaySeries.h"
#include "HistoryChart.h"
#include "engine/history/HistoryReader.h"
#include "engine/history/TraceInfo.h"
#include "engine/process/ProcessColumns.h"
#include "view/QtDateTime.h"
#include "view/live/ProcessDetails.h"
#include "view/live/ProcessGrid.h"
#include "view/live/ProcessGridModel.h"
#include "windows/ExecutingPanel.h"
#include "windows/Icons.h"
#include "windows/MessageBox.h"

namespace quenvar::ui {

namespace {

QAction* MakeAction(QObject* parent, const QString& name, const QString& caption, Icons::Id icon) {
    auto* action = new QAction(Icons::Get(icon), caption, parent);
    action->setObjectName(name);
    return action;
}

// The moment second seconds after the start of day, as the writer encodes a poll time.
TDateTime MomentOfSecond(TDateTime day, int second) {
    // Example: second 3600 gives the day's midnight plus 3600 / 86400 = 1/24 of a day, one hour;
    // milliseconds are then stripped as for a recorded poll time.
    return StripMilliseconds(std::floor(day) + static_cast<double>(second) / kSecondsPerDay);
}

}  // namespace

// BuildToolbar runs first because it creates dateBox_; BuildLayout builds the grid that BuildPopup
// attaches to.
THistoryPage::THistoryPage(QWidget* parent)
    : TViewPage(parent), series_(std::make_unique<TDaySeries>()) {
    setObjectName(QStringLiteral("PageHistory"));
    BuildToolbar();
    BuildLayout();
}

THistoryPage::~THistoryPage() = default;

void THistoryPage::BuildToolbar() {
    dateBox_ = new TDateEditBox;
    cxBarEditItem_ = new QWidgetAction(this);
    cxBarEditItem_->setObjectName(QStringLiteral("cxBarEditItem"));
    cxBarEditItem_->setText(QStringLiteral("Date"));
    cxBarEditItem_->setDefaultWidget(dateBox_);  // the action owns the box
    btnPriorDate_ = MakeAction(this, QStringLiteral("btnPriorDate"), QStringLiteral("Prior Date"),
                               Icons::Id::PriorDate);
    btnNextDate_ = MakeAction(this, QStringLiteral("btnNextDate"), QStringLiteral("Next Date"),
                              Icons::Id::NextDate);
    // The prior and next buttons only change the date box; its change signal then loads the day.
    connect(dateBox_, &TDateEditBox::ValueChanged, this, &THistoryPage::LoadDay);
    connect(btnPriorDate_, &QAction::triggered, this, [this] { MoveDate(-1); });
    connect(btnNextDate_, &QAction::triggered, this, [this] { MoveDate(1); });
}

void THistoryPage::BuildLayout() {
    auto* panelTop = new QWidget;
    panelTop->setObjectName(QStringLiteral("PanelTop"));
    chart_ = new THistoryChart(panelTop);
    scrollBar_ = new QScrollBar(Qt::Horizontal, panelTop);
    scrollBar_->setObjectName(QStringLiteral("ScrollBar"));
    // Positions 0 to 143: one per ten-minute page of the day, the last one included.
    scrollBar_->setRange(0, TDaySeries::kPagesPerDay - 1);
    // A page step of 6 pages moves one hour; the bar stays disabled until a day with intervals is
    // loaded.
    scrollBar_->setPageStep(6);
    scrollBar_->setSingleStep(1);
    scrollBar_->setFixedHeight(17);
    scrollBar_->setEnabled(false);
    auto* topLayout = new QVBoxLayout(panelTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    topLayout->addWidget(chart_, 1);
    topLayout->addWidget(scrollBar_);

    model_ = new TProcessGridModel(this);
    model_->SetProcessIDAlignment(Qt::AlignRight);
    grid_ = new TProcessGrid(model_);
    grid_->setObjectName(QStringLiteral("GridViewHistory"));
    grid_->setMinimumHeight(100);
    BuildPopup();

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    splitter_->setHandleWidth(3);
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(panelTop);
    splitter_->addWidget(grid_);
    splitter_->setStretchFactor(1, 1);
    // The top pane's size is the chart's height plus the 17-pixel scroll bar.
    splitter_->setSizes({169 + 17, 300});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    // The progress panel sits over the chart, and while active it also tells LoadDay to ignore
    // re-entrant date changes.
    progressPanel_ = new TExecutingPanel(chart_, -10);
    progressPanel_->setObjectName(QStringLiteral("ProgressPanel"));
    progressPanel_->SetText(QStringLiteral("Data is being generated"));

    // User scrolling redraws through this connection; LoadDay and ShowMoment set the value under a
    // blocker and redraw themselves.
    connect(scrollBar_, &QScrollBar::valueChanged, this, &THistoryPage::ShowChartPage);
    connect(chart_, &THistoryChart::SecondPressed, this, &THistoryPage::ChartPressed);
}

QList<QAction*> THistoryPage::ToolbarActions() const {
    return {cxBarEditItem_, btnPriorDate_, btnNextDate_};
}

// With nothing loaded, a date box already on today is loaded directly; otherwise setting it to
// today raises its change, which loads.
void THistoryPage::EnsureLoaded() {
    const QDate today = QDate::currentDate();
    if (loadedDate_ == 0) {
        if (dateBox_->Value() == today)
            cxBarEditItemChange();
        else
            dateBox_->SetValue(today);  // the change loads the day
        return;
    }
    const QDate shown = dateBox_->Value();
    if (QDateFromDayNumber(loadedDate_) != shown || shown == today)
        cxBarEditItemChange();
}

// Returns the page to the no-day, no-moment state used by EnsureLoaded and ShowHistoryMoment.
void THistoryPage::Reset() {
    loadedDate_ = 0;
    selectedMoment_ = -1;
    series_->Clear();
    chart_->ClearPoints();
    chart_->SetMarker(std::nullopt);
    model_->FillProcessGrid({});
    scrollBar_->setEnabled(false);
}

void THistoryPage::cxBarEditItemChange() {
    LoadDay(dateBox_->Value());
}

void THistoryPage::LoadDay(QDate day) {
    if (progressPanel_->Active())
        return;  // a load is running; this change came from inside it
    if (!day.isValid())
        day = QDate::currentDate();
    // The date box is set quietly so that syncing it does not call LoadDay again.
    if (dateBox_->Value() != day) {
        const QSignalBlocker quiet(dateBox_);
        dateBox_->SetValue(day);
    }
    loadedDate_ = DayNumberFromQDate(day);
    // Grid, marker and series are cleared before reading, so a failed read leaves nothing from the
    // previous day.
    model_->FillProcessGrid({});
    selectedMoment_ = -1;
    chart_->SetMarker(std::nullopt);
    series_->Clear();

    std::vector<THistoryInterval> intervals;
    progressPanel_->SetActive(true);
    try {
        if (TTraceInfo* history = History())
            intervals = THistoryReader(*history).IntervalsOverlapping(loadedDate_);
    } catch (const std::exception& failure) {
        // On failure the panel is released first and page 0 of the cleared series is drawn, giving
        // an empty chart before the error is shown.
        progressPanel_->SetActive(false);
        scrollBar_->setEnabled(false);
        ShowChartPage(0);
        ReportFailure(failure);
        return;
    }
    series_->Fill(loadedDate_, intervals);
    int position = scrollBar_->value();
    // A direct load scrolls to the page of the first covered second: 8:05:30 is second 29130, page
    // 48; a day with no coverage goes to page 0.
    if (!jumping_)
        position = TDaySeries::PageOfSecond(series_->FirstCoveredSecond().value_or(0));
    // Scrolling is enabled only when the reader returned intervals for the day.
    scrollBar_->setEnabled(!intervals.empty());
    {
        const QSignalBlocker quiet(scrollBar_);
        scrollBar_->setValue(position);
    }
    ShowChartPage(position);
    // The panel is released last, so date changes raised while the page is being drawn are still
    // ignored.
    progressPanel_->SetActive(false);
}

void THistoryPage::ShowChartPage(int position) {
    chart_->ShowPage(*series_, position);
}

void THistoryPage::MoveDate(int days) {
    // An invalid date in the box counts as today before the step.
    const QDate shown = dateBox_->Value().isValid() ? dateBox_->Value() : QDate::currentDate();
    dateBox_->SetValue(shown.addDays(days));
}

void THistoryPage::ChartPressed(int secondOfDay) {
    // Presses on the chart before any day is loaded are ignored.
    if (loadedDate_ == 0)
        return;
    SelectMoment(MomentOfSecond(loadedDate_, secondOfDay));
}

void THistoryPage::SelectMoment(TDateTime moment) {
    selectedMoment_ = StripMilliseconds(moment);
    ShowHistoryMoment();
}

// A missing history source leaves the snapshot empty, so the grid is cleared but the marker is
// still set.
void THistoryPage::ShowHistoryMoment() {
    if (selectedMoment_ < 0)
        return;
    TProcessList snapshot;
    try {
        if (TTraceInfo* history = History())
            snapshot = THistoryReader(*history).SnapshotAt(selectedMoment_);
    } catch (const std::exception& failure) {
        // After a failed read the grid is cleared and the error shown; the empty snapshot is then
        // filled and the marker placed as usual.
        model_->FillProcessGrid({});
        ReportFailure(failure);
    }
    model_->FillProcessGrid(snapshot);
    chart_->SetMarker(TDaySeries::SecondOfDay(selectedMoment_));
}

void THistoryPage::ShowMoment(TDateTime moment) {
    const QDate day = QDateFromDayNumber(moment);
    // jumping_ makes LoadDay keep the scroll position; the position for moment is set just below,
    // once the day is loaded.
    jumping_ = true;
    if (dateBox_->Value() == day)
        cxBarEditItemChange();
    else
        dateBox_->SetValue(day);  // the change loads the day
    jumping_ = false;
    const double timeOfDay = moment - std::floor(moment);
    // The fraction of the day times 144 gives the page: noon, 0.5, gives page 72; the clamp keeps
    // a fraction rounded up to 1 on page 143.
    const int position = std::clamp(static_cast<int>(timeOfDay * TDaySeries::kPagesPerDay), 0,
                                    TDaySeries::kPagesPerDay - 1);
    {
        const QSignalBlocker quiet(scrollBar_);
        scrollBar_->setValue(position);
    }
    ShowChartPage(position);
    selectedMoment_ = moment;
    ShowHistoryMoment();
}

const TProcessItem* THistoryPage::SelectedProcess() const {
    const int row = grid_->SelectedRow();
    // The selected row indexes the grid's model directly; no selection gives -1 and so nullptr.
    return row < 0 ? nullptr : &model_->Process(row);
}

// The recorded processes offer their statement only: a kill belongs to the live grid.
void THistoryPage::BuildPopup() {
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupProcess"));
    QAction* details = popup_->addAction(Icons::Get(Icons::Id::Details), QStringLiteral("Details"));
    details->setObjectName(QStringLiteral("btnProcessDetails"));
    connect(details, &QAction::triggered, this, &THistoryPage::btnProcessDetailsClick);
    // The menu opens only over a selected row, mapped from viewport to screen coordinates; a
    // double-click opens the details directly.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (grid_->SelectedRow() >= 0)
            popup_->popup(grid_->viewport()->mapToGlobal(position));
    });
    connect(grid_, &QAbstractItemView::doubleClicked, this, &THistoryPage::btnProcessDetailsClick);
}

void THistoryPage::btnProcessDetailsClick() {
    ShowProcessDetails(this, *model_, grid_->SelectedRow());
}

// Shows the exception's message as given, converted from std::string.
void THistoryPage::ReportFailure(const std::exception& failure) {
    MessageBox::error(this, QString::fromStdString(failure.what()));
}

}  // namespace quenvar::ui
