#include "ui/windows/ExecutingPanel.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "ui/windows/BusyPaintBox.h"
#include "ui/windows/InProgressAnimation.h"

namespace quenvar::ui {

namespace {

const QColor kOutlineColor(192, 192, 192);
const QColor kTextColor(128, 128, 128);

}  // namespace

TExecutingPanel::TExecutingPanel(QWidget* parent, int verticalOffset)
    : QFrame(parent), verticalOffset_(verticalOffset) {
    setObjectName(QStringLiteral("ExecutingPanel"));
    setFixedSize(210, 50);
    setAutoFillBackground(true);

    paintBox_ = new BusyPaintBox(this, 32);
    paintBox_->setObjectName(QStringLiteral("ExecutingPaintBox"));
    paintBox_->move(8, 8);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("ExecutingLabel"));
    label_->setGeometry(56, 8, width() - 56 - 6, 34);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, kTextColor);
    label_->setPalette(palette);

    hide();
    if (parent)
        parent->installEventFilter(this);
}

TExecutingPanel::~TExecutingPanel() { SetActive(false); }

void TExecutingPanel::SetActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        CentreOnParent();
        label_->setText(text_);
        TInProgressAnimation::Instance().AddPaintBox(paintBox_);
        show();
        raise();
        repaint();
    } else {
        TInProgressAnimation::Instance().RemovePaintBox(paintBox_);
        hide();
    }
}

bool TExecutingPanel::eventFilter(QObject* watched, QEvent* event) {
    if (active_ && watched == parent() && event->type() == QEvent::Resize)
        CentreOnParent();
    return QFrame::eventFilter(watched, event);
}

void TExecutingPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(kOutlineColor);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TExecutingPanel::CentreOnParent() {
    auto* area = parentWidget();
    if (!area)
        return;
    move((area->width() - width()) / 2, (area->height() - height()) / 2 + verticalOffset_);
}

}  // namespace quenvar::ui
