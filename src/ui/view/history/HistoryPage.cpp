#include "HistoryPage.h"

namespace quenvar::ui {

THistoryPage::THistoryPage(QWidget* parent) : TViewPage(parent) {
    setObjectName(QStringLiteral("PageHistory"));
}

void THistoryPage::ShowMoment(TDateTime) {}

}  // namespace quenvar::ui
