#pragma once

#include <QDate>
#include <memory>

#include "engine/process/ProcessList.h"
#include "platform/DateTime.h"
#include "view/ViewPage.h"

class QAction;
class QScrollBar;
class QSplitter;
class QMenu;
class QWidgetAction;

namespace quenvar::ui {

class TDateEditBox;
class TDaySeries;
class TExecutingPanel;
class THistoryChart;
class TProcessGrid;
class TProcessGridModel;

// The History page: one day of the recorded blocking as a chart, and the recorded snapshot of
// the moment chosen on it.
class THistoryPage : public TViewPage {
    Q_OBJECT
public:
    explicit THistoryPage(QWidget* parent = nullptr);
    ~THistoryPage() override;

    // Shows the day of moment, scrolled so that moment is in view, with the marker on it and the
    // grid filled with the snapshot recorded then.
    void ShowMoment(TDateTime moment);

    QList<QAction*> ToolbarActions() const override;
    // Loads the day of the date edit when none is loaded yet (today), when another day was
    // chosen meanwhile, or when it is today (whose chart grows while the monitor runs).
    void EnsureLoaded() override;
    void Reset() override;

    // Loads the day the date edit shows (an invalid date: today).
    void cxBarEditItemChange();
    // Fills the grid with the snapshot recorded at SelectedMoment and marks it on the chart.
    void ShowHistoryMoment();
    // Selects moment (milliseconds dropped) and shows it, as a press on the chart does.
    void SelectMoment(TDateTime moment);

    TDateTime LoadedDate() const { return loadedDate_; }
    TDateTime SelectedMoment() const { return selectedMoment_; }
    const TDaySeries& DaySeries() const { return *series_; }
    TDateEditBox* DateBox() const { return dateBox_; }
    THistoryChart* Chart() const { return chart_; }
    QScrollBar* ScrollBar() const { return scrollBar_; }
    TProcessGrid* GridViewHistory() const { return grid_; }
    // The process of the grid's selected row (for Kill and Details), or nullptr.
    const TProcessItem* SelectedProcess() const;
    TProcessGridModel* GridModel() const { return model_; }
    QMenu* PopupProcess() const { return popup_; }
    // Details: the selected recorded process's statement in the details window.
    void btnProcessDetailsClick();

private:
    void BuildToolbar();
    void BuildLayout();
    void BuildPopup();
    void LoadDay(QDate day);
    void ShowChartPage(int position);
    void MoveDate(int days);
    void ChartPressed(int secondOfDay);
    void ReportFailure(const std::exception& failure);

    std::unique_ptr<TDaySeries> series_;
    TDateEditBox* dateBox_;
    QWidgetAction* cxBarEditItem_;
    QAction* btnPriorDate_;
    QAction* btnNextDate_;
    THistoryChart* chart_;
    QScrollBar* scrollBar_;
    QSplitter* splitter_;
    TProcessGrid* grid_;
    TProcessGridModel* model_;
    QMenu* popup_ = nullptr;
    TExecutingPanel* progressPanel_;

    TDateTime loadedDate_ = 0;
    TDateTime selectedMoment_ = -1;
    bool jumping_ = false;
};

}  // namespace quenvar::ui
