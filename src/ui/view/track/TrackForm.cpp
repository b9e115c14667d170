#include "TrackForm.h"

namespace quenvar::ui {

TTrackForm::TTrackForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TrackForm"));
    setWindowTitle(QStringLiteral("Details"));
}

void TTrackForm::ShowSQL(const QString& caption, const QString&) {
    setWindowTitle(caption);
    exec();
}

void TTrackForm::ShowText(const QString& caption, const QString&, const QString&, const QString&,
                          TDateTime) {
    setWindowTitle(caption);
    exec();
}

}  // namespace quenvar::ui
