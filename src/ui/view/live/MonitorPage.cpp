/*
 * Puts a single TLiveChart in a margin-free vertical layout, so the chart fills the whole page.
 */
#include "MonitorPage.h"

#include <QVBoxLayout>

#include "LiveChart.h"

namespace quenvar::ui {

TMonitorPage::TMonitorPage(QWidget* parent) : TViewPage(parent), chart_(new TLiveChart(this)) {
    setObjectName(QStringLiteral("PageMonitor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart_);
}

}  // namespace quenvar::ui
