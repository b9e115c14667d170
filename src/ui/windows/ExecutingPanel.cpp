/*
 * Shows a framed overlay with a BusyPaintBox and a grey label over its parent while the panel is
 * active. Activating copies text_ into the label, widens the panel to fit, centres it, registers
 * the paint box with the shared TInProgressAnimation and paints at once. Deactivating unregisters
 * the box and hides the panel. An event filter on the parent recentres the panel on each resize
 * while it is active, and the destructor deactivates it, so the box is unregistered before the
 * panel goes.
 */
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
constexpr int kMinimumWidth = 210;
constexpr int kHeight = 50;
constexpr int kLabelLeft = 56;
constexpr int kRightMargin = 10;

}  // namespace

TExecutingPanel::TExecutingPanel(QWidget* parent, int verticalOffset)
    : QFrame(parent), verticalOffset_(verticalOffset) {
    setObjectName(QStringLiteral("ExecutingPanel"));
    setFixedSize(kMinimumWidth, kHeight);
    setAutoFillBackground(true);

    paintBox_ = new BusyPaintBox(this, 32);
    paintBox_->setObjectName(QStringLiteral("ExecutingPaintBox"));
    paintBox_->move(8, 8);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("ExecutingLabel"));
    label_->move(kLabelLeft, 8);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, kTextColor);
    label_->setPalette(palette);

    hide();
    // Installing the filter on the parent is what lets eventFilter see the parent's resizes.
    if (parent)
        parent->installEventFilter(this);
}

TExecutingPanel::~TExecutingPanel() { SetActive(false); }

void TExecutingPanel::SetActive(bool active) {
    // A call that repeats the current state does nothing, so the paint box is never added or
    // removed twice in a row.
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        // Text given to SetText while the panel is active reaches the label only on the next
        // activation.
        label_->setText(text_);
        FitText();
        CentreOnParent();
        TInProgressAnimation::Instance().AddPaintBox(paintBox_);
        show();
        raise();
        // repaint paints synchronously rather than queueing an update.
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

// The panel grows wider than its usual 210 pixels when the text needs it, so no text is cut.
void TExecutingPanel::FitText() {
    const int textWidth = label_->fontMetrics().horizontalAdvance(text_);
    // A text 200 pixels wide needs 56 + 200 + 10 = 266, so the panel becomes 266 wide; a 100-pixel
    // text needs 166, so the 210 minimum applies.
    setFixedSize(qMax(kMinimumWidth, kLabelLeft + textWidth + kRightMargin), kHeight);
    // The label fills the space to the right of the animation, 34 pixels tall.
    label_->resize(width() - kLabelLeft - kRightMargin, 34);
}

void TExecutingPanel::CentreOnParent() {
    auto* area = parentWidget();
    if (!area)
        return;
    // Integer centring in the parent's coordinates plus the vertical offset; a parent smaller than
    // the panel gives negative positions.
    move((area->width() - width()) / 2, (area->height() - height()) / 2 + verticalOffset_);
}

}  // namespace quenvar::ui
