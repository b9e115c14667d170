/*
 * Draws one frame of the busy spinner with QPainter: a full light ring and, over it, a 270-degree
 * arc whose start angle steps back by 360/kCount degrees per frame. The arc is stroked with a
 * conical gradient that is solid at the head and transparent by the arc's end. Frame wraps the
 * same drawing in a transparent pixmap at a given pixel ratio.
 */
#include "ui/windows/BusyFrames.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPen>

namespace quenvar::ui {

namespace {

const QColor kTrackColor(0xd5, 0xdc, 0xe4);
const QColor kArcColor(0x2f, 0x7b, 0xd8);
constexpr double kArcSpanDegrees = 270.0;

}  // namespace

void BusyFrames::Paint(QPainter& painter, const QRectF& box, int frame) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring is inset by half the pen width inside the largest centred square, so the stroke
    // stays within box. The pen is an eighth of the side but at least 2, so a 32-pixel box gets a
    // 4-pixel stroke.
    const qreal side = qMin(box.width(), box.height());
    const qreal penWidth = qMax<qreal>(2.0, side / 8.0);
    const QRectF ring(box.center().x() - side / 2 + penWidth / 2,
                      box.center().y() - side / 2 + penWidth / 2, side - penWidth,
                      side - penWidth);

    painter.setPen(QPen(kTrackColor, penWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);

    // The head of the arc turns clockwise; its tail fades out behind it.
    const double head = 90.0 - frame * 360.0 / kCount;
    QConicalGradient fade(ring.center(), head);
    QColor transparent = kArcColor;
    transparent.setAlpha(0);
    fade.setColorAt(0.0, kArcColor);
    fade.setColorAt(kArcSpanDegrees / 360.0, transparent);
    fade.setColorAt(1.0, transparent);
    painter.setPen(QPen(QBrush(fade), penWidth, Qt::SolidLine, Qt::RoundCap));
    // drawArc takes sixteenths of a degree. The positive span sweeps counter-clockwise from the
    // head, matching the gradient's direction, so the fade trails behind the head.
    painter.drawArc(ring, int(head * 16), int(kArcSpanDegrees * 16));
    painter.restore();
}

QPixmap BusyFrames::Frame(int frame, int size, qreal devicePixelRatio) {
    // The backing pixmap is size times the ratio in device pixels, while Paint works in
    // device-independent coordinates of size x size.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    Paint(painter, QRectF(0, 0, size, size), frame);
    return pixmap;
}

}  // namespace quenvar::ui
