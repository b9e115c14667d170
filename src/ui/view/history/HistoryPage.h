#pragma once

#include "platform/DateTime.h"
#include "view/ViewPage.h"

namespace quenvar::ui {

// The History page: one day of the recorded blocking as a chart, and the recorded snapshot of
// the moment chosen on it.
class THistoryPage : public TViewPage {
    Q_OBJECT
public:
    explicit THistoryPage(QWidget* parent = nullptr);

    // Shows the day of moment, scrolled so that moment is in view, with the marker on it and the
    // grid filled with the snapshot recorded then.
    void ShowMoment(TDateTime moment);
};

}  // namespace quenvar::ui
