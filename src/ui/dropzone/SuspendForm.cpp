/*
 * A frameless, always-on-top tool window that stacks one band per server, each with its chart and
 * name, repainted by a timer. Its geometry is placed at creation, replaced by stored settings and
 * pulled within reach, then stored again on destruction. SetRowCount sizes the window to its rows;
 * resizeEvent splits user sizing among them. Painting composes an opaque off-screen image of the
 * frame, "Loading" or the title, and the bands. The mouse opens the menu, moves the window and
 * sizes it, and close is refused unless the tag is 1.
 */
#include "dropzone/SuspendForm.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "dropzone/ScreenPlacement.h"
#include "windows/FormSettings.h"

namespace quenvar::ui {

namespace {

// The light and dark toolbar colours of the Office 2003 blue scheme, and its border.
const QColor kBackground(221, 236, 254);
const QColor kFrameColor(129, 169, 226);
const QColor kBorderColor(59, 97, 156);
const QColor kTextColor(128, 128, 128);
const QColor kTitleColor(64, 64, 64);
const QColor kSeparatorColor(196, 214, 240);  // the line between two bands
constexpr int kTextPixelSize = 10;

struct TransparenceChoice {
    const char* caption;
    int opacity;
};
// SetOpacity maps any value not listed here to the last entry.
constexpr TransparenceChoice kTransparenceChoices[] = {
    {"None", 255}, {"Low", 224}, {"Medium", 192}, {"High", 128}};

bool OnWayland() {
    // A prefix test, so platform names that start with "wayland" but go on also count.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QList<QRect> AvailableScreenAreas() {
    QList<QRect> areas;
    // Available geometry leaves out areas reserved by panels and taskbars.
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

}  // namespace

TSuspendForm::TSuspendForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      names_(kTextColor, kBackground) {
    setObjectName(QStringLiteral("TSuspendForm"));
    setWindowTitle(QStringLiteral("Quenvar"));
    // Every pixel is drawn in paintEvent, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);  // the sizing cursor over the frame
    setMinimumWidth(kMinWidth);
    setMaximumWidth(kMaxWidth);
    QFont small = font();
    small.setPixelSize(kTextPixelSize);
    small.setStyleStrategy(QFont::PreferAntialias);
    setFont(small);
    // SetFont also empties the name cache.
    names_.SetFont(small);

    formSettings_ = new TFormSettings(this);
    formSettings_->SetKeyName(kSettingsKey);
    PlaceAtCreation();
    // Any difference from the designed geometry means a stored placement was restored, and
    // SetRowCount reads the height accordingly.
    const QRect designed = geometry();
    formSettings_->Restore();
    placementRestored_ = geometry() != designed;
    // The stored place may lie on a screen that is no longer there.
    KeepWithinReach();
    BuildPopup();

    timerUpdate_ = new QTimer(this);
    timerUpdate_->setObjectName(QStringLiteral("TimerUpdate"));
    timerUpdate_->setInterval(kUpdateInterval);
    // The timer always runs, but repaints happen only while the window is visible.
    connect(timerUpdate_, &QTimer::timeout, this, [this] {
        if (isVisible())
            update();
    });
    timerUpdate_->start();
}

TSuspendForm::~TSuspendForm() {
    // The geometry is stored whenever the strip is destroyed.
    formSettings_->Store();
}

void TSuspendForm::SetBandSource(std::function<QList<TDropZoneBand>()> source) {
    bandSource_ = std::move(source);
    update();
}

void TSuspendForm::SetRowCount(int servers) {
    // Repeating the same count does nothing.
    if (servers == rowCount_)
        return;
    // Zero servers still get one row, which holds the title.
    const int rows = std::max(servers, 1);
    // A stored height is divided among the bands; the designed height holds one band.
    if (rowCount_ == -1)
        rowHeight_ = (height() - 2 * kFrame) / (placementRestored_ ? rows : 1);
    rowCount_ = servers;
    // resizing_ stops resizeEvent from recomputing rowHeight_ from the intermediate sizes.
    resizing_ = true;
    // The minimum is lowered first so the old limits cannot conflict with the new ones while they
    // are set.
    setMinimumHeight(0);
    setMaximumHeight(rows * kMaxRowHeight);
    setMinimumHeight(rows * kMinRowHeight);
    resize(width(), rows * rowHeight_ + 2 * kFrame);
    resizing_ = false;
    // The limits may have cut the height asked for: the bands share what the window got.
    rowHeight_ = (height() - 2 * kFrame) / rows;
    update();
}

QRect TSuspendForm::BandRect(int row) const {
    // One pixel less than the row, which leaves room for the separator drawn under each band.
    return QRect(kFrame, kFrame + rowHeight_ * row, width() - 2 * kFrame, rowHeight_ - 1);
}

void TSuspendForm::SetOpacity(int opacity) {
    opacity_ = std::clamp(opacity, 0, 255);
    setWindowOpacity(opacity_ / 255.0);
    const QList<QAction*> choices = transparence_->actions();
    // If no choice matches, the last one, "High", is checked.
    QAction* matching = choices.last();  // any other value counts as "High"
    for (QAction* choice : choices)
        if (choice->data().toInt() == opacity_)
            matching = choice;
    // setChecked does not emit triggered, so this does not call SetOpacity again.
    matching->setChecked(true);
}

void TSuspendForm::BuildPopup() {
    popupSuspend_ = new QMenu(this);
    popupSuspend_->setObjectName(QStringLiteral("PopupSuspend"));
    QMenu* transparence = popupSuspend_->addMenu(QStringLiteral("Transparence"));
    transparence->setObjectName(QStringLiteral("Transparence"));
    transparence_ = new QActionGroup(this);
    transparence_->setExclusive(true);
    for (const TransparenceChoice& choice : kTransparenceChoices) {
        QAction* button = transparence->addAction(QString::fromLatin1(choice.caption));
        button->setObjectName(QStringLiteral("btnTransparence") +
                              QString::fromLatin1(choice.caption));
        button->setCheckable(true);
        button->setData(choice.opacity);
        transparence_->addAction(button);
    }
    // "None" starts checked, which matches a fully opaque window.
    transparence_->actions().first()->setChecked(true);
    connect(transparence_, &QActionGroup::triggered, this,
            [this](QAction* button) { SetOpacity(button->data().toInt()); });
    popupSuspend_->addSeparator();
    QAction* btnHide = popupSuspend_->addAction(QStringLiteral("Hide"));
    btnHide->setObjectName(QStringLiteral("btnHide"));
    connect(btnHide, &QAction::triggered, this, &QWidget::hide);
}

void TSuspendForm::PlaceAtCreation() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024×768 area is assumed; the window goes 180 px left of its
    // right edge and 30 px below its top.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(area.left() + area.width() - 180, area.top() + 30, kCreationWidth, kCreationHeight);
}

void TSuspendForm::KeepWithinReach() {
    const QRect reachable = ScreenPlacement::Reachable(geometry(), AvailableScreenAreas());
    if (reachable != geometry())
        setGeometry(reachable);
}

// ---- Painting -------------------------------------------------------------------------------

void TSuspendForm::paintEvent(QPaintEvent*) {
    // The buffer is composed again on every paint.
    ComposeBuffer();
    QPainter painter(this);
    painter.drawImage(0, 0, buffer_);
}

void TSuspendForm::ComposeBuffer() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::ceil(width() * ratio)),
                       static_cast<int>(std::ceil(height() * ratio)));
    // Opaque: copying it to the window is a plain copy, no blending.
    if (buffer_.size() != pixels)
        buffer_ = QImage(pixels, QImage::Format_RGB32);
    buffer_.setDevicePixelRatio(ratio);
    buffer_.fill(kBackground);

    QPainter painter(&buffer_);
    const QRect client = rect().adjusted(kFrame, kFrame, -kFrame, -kFrame);
    PaintFrame(painter);
    painter.setFont(font());
    // Until the first SetRowCount, only "Loading" is drawn.
    if (rowCount_ == -1) {
        painter.setPen(kTextColor);
        painter.drawText(client, Qt::AlignCenter, QStringLiteral("Loading"));
        return;
    }
    // With no servers the title is drawn, and any bands the source still returns are painted below
    // it.
    if (rowCount_ == 0) {
        painter.setPen(kTitleColor);
        painter.drawText(client.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Quenvar"));
    }
    PaintBands(painter);
}

void TSuspendForm::PaintFrame(QPainter& painter) {
    const int w = width(), h = height();
    painter.fillRect(0, 0, w, kFrame, kFrameColor);
    painter.fillRect(0, h - kFrame, w, kFrame, kFrameColor);
    painter.fillRect(0, kFrame, kFrame, h - 2 * kFrame, kFrameColor);
    painter.fillRect(w - kFrame, kFrame, kFrame, h - 2 * kFrame, kFrameColor);
    painter.setPen(kBorderColor);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TSuspendForm::PaintBands(QPainter& painter) {
    if (!bandSource_)
        return;
    // Bands are fetched again on every paint.
    const QList<TDropZoneBand> bands = bandSource_();
    const QRect client = rect().adjusted(kFrame, kFrame, -kFrame, -kFrame);
    // The clip keeps charts and names off the frame.
    painter.setClipRect(client);
    const qreal ratio = devicePixelRatioF();
    int row = 0;
    // The last server of the list is the top band.
    for (auto band = bands.crbegin(); band != bands.crend(); ++band, ++row) {
        const QRect area = BandRect(row);
        // Bands that start below the client area are skipped, for example when the source returns
        // more bands than there are rows.
        if (area.top() > client.bottom())
            break;
        // A server that is connecting shows its name only.
        if (!band->Connecting)
            chart_.Paint(painter, area, band->Values);
        painter.drawImage(area.topLeft(), names_.Image(band->DisplayName, area.width(), ratio));
        painter.fillRect(area.left(), area.bottom() + 1, area.width(), 1, kSeparatorColor);
    }
}

// ---- Window events --------------------------------------------------------------------------

void TSuspendForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // After user sizing, the new height is split evenly among the rows; this is skipped during
    // SetRowCount and before the first count.
    if (!resizing_ && rowCount_ != -1)
        rowHeight_ = (height() - 2 * kFrame) / std::max(rowCount_, 1);
}

void TSuspendForm::showEvent(QShowEvent* event) {
    // Runs before the base show, so the window appears within reach.
    KeepWithinReach();
    QWidget::showEvent(event);
    emit VisibilityChanged(true);
}

void TSuspendForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Drag and sizing state is cleared so that a release missed while hidden does not leave the
    // window following the cursor.
    dragging_ = false;
    sizingEdges_ = {};
    emit VisibilityChanged(false);
}

void TSuspendForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        update();
}

void TSuspendForm::closeEvent(QCloseEvent* event) {
    // Only tag 1 lets the window close; any other close is ignored and the window stays.
    if (tag_ == 1)
        event->accept();
    else
        event->ignore();
}

// ---- Mouse: menu, drag, sizing frame, double click -------------------------------------------

void TSuspendForm::mousePressEvent(QMouseEvent* event) {
    const QPoint cursor = event->globalPosition().toPoint();
    if (event->button() == Qt::RightButton) {
        // The right button only opens the menu at the cursor and never starts a drag or sizing.
        popupSuspend_->popup(cursor);
        return;
    }
    if (const Qt::Edges edges = EdgesAt(event->position().toPoint())) {
        // Sizing by the window system is tried first; if it is refused, the start geometry and
        // cursor are recorded for ResizeByFrame.
        if (windowHandle() && windowHandle()->startSystemResize(edges))
            return;
        sizingEdges_ = edges;
        sizingStart_ = geometry();
        sizingCursorStart_ = cursor;
        return;
    }
    // Only the compositor can move a window on Wayland.
    if (OnWayland() && windowHandle() && windowHandle()->startSystemMove())
        return;
    // The offset from the window's top-left corner to the cursor is kept for the whole drag.
    dragOffset_ = cursor - pos();
    dragging_ = true;
}

void TSuspendForm::mouseMoveEvent(QMouseEvent* event) {
    const QPoint cursor = event->globalPosition().toPoint();
    if (dragging_) {
        move(cursor - dragOffset_);
    } else if (sizingEdges_) {
        ResizeByFrame(cursor);
    } else {
        const Qt::Edges edges = EdgesAt(event->position().toPoint());
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        // The top-left and bottom-right corners get the falling diagonal cursor; the other two
        // corners get the rising one.
        const bool falling =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        if (horizontal && vertical)
            setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        else if (horizontal)
            setCursor(Qt::SizeHorCursor);
        else if (vertical)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
    }
}

void TSuspendForm::mouseReleaseEvent(QMouseEvent* event) {
    // A right-button release leaves any drag or sizing running.
    if (event->button() == Qt::RightButton)
        return;
    dragging_ = false;
    sizingEdges_ = {};
}

void TSuspendForm::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click with any button except the right one emits DblClick.
    if (event->button() != Qt::RightButton)
        emit DblClick();
}

Qt::Edges TSuspendForm::EdgesAt(const QPoint& position) const {
    Qt::Edges edges;
    // The frame is kFrame px wide on each side, and corners report two edges.
    if (position.x() < kFrame)
        edges |= Qt::LeftEdge;
    if (position.x() >= width() - kFrame)
        edges |= Qt::RightEdge;
    if (position.y() < kFrame)
        edges |= Qt::TopEdge;
    if (position.y() >= height() - kFrame)
        edges |= Qt::BottomEdge;
    return edges;
}

// Sizing by the frame where the window system does not do it: the edges held follow the cursor
// within the size limits, the opposite edges stay.
void TSuspendForm::ResizeByFrame(const QPoint& globalPosition) {
    const QPoint moved = globalPosition - sizingCursorStart_;
    QRect target = sizingStart_;
    const QSize least = minimumSize();
    const QSize most = maximumSize();
    // The left edge follows the cursor while the right stays: a start width of 200 moved by -30
    // gives 230, within the limits.
    if (sizingEdges_ & Qt::LeftEdge)
        target.setLeft(target.right() + 1 -
                       std::clamp(sizingStart_.width() - moved.x(), least.width(), most.width()));
    if (sizingEdges_ & Qt::RightEdge)
        target.setWidth(std::clamp(sizingStart_.width() + moved.x(), least.width(), most.width()));
    if (sizingEdges_ & Qt::TopEdge)
        target.setTop(target.bottom() + 1 -
                      std::clamp(sizingStart_.height() - moved.y(), least.height(), most.height()));
    if (sizingEdges_ & Qt::BottomEdge)
        target.setHeight(
            std::clamp(sizingStart_.height() + moved.y(), least.height(), most.height()));
    // A single setGeometry moves and resizes the window in one step.
    setGeometry(target);
}

}  // namespace quenvar::ui
