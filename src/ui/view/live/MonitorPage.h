#pragma once

#include "view/ViewPage.h"

namespace quenvar::ui {

class TLiveChart;

// The Monitor page: the live chart over the whole page.
class TMonitorPage : public TViewPage {
    Q_OBJECT
public:
    explicit TMonitorPage(QWidget* parent = nullptr);

    TLiveChart* ChartMonitor() const { return chart_; }

private:
    TLiveChart* chart_;
};

}  // namespace quenvar::ui
