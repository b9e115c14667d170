/*
 * Caches rendered name labels keyed by name, band width and device pixel ratio. Image returns the
 * cached image or draws and stores a new one. The whole cache is emptied when the font changes or
 * when it reaches kMaxKept entries. Treat the returned reference as valid only until the next
 * Image or SetFont call.
 */
#include "dropzone/BandNames.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace quenvar::ui {

BandNames::BandNames(QColor text, QColor halo) : text_(text), halo_(halo) {}

void BandNames::SetFont(const QFont& font) {
    font_ = font;
    images_.clear();
}

const QImage& BandNames::Image(const QString& name, int width, qreal ratio) {
    const Key key{name, width, ratio};
    auto found = images_.constFind(key);
    if (found != images_.constEnd())
        return *found;
    // The whole cache is dropped rather than evicting single entries; the names still in use are
    // redrawn on later calls.
    if (images_.size() >= kMaxKept)
        images_.clear();
    return *images_.insert(key, Draw(name, width, ratio));
}

QImage BandNames::Draw(const QString& name, int width, qreal ratio) const {
    const QFontMetrics metrics(font_);
    // Text is elided to the band width minus the 2-px halo margin, but never to less than 1 px.
    const QString shown = metrics.elidedText(name, Qt::ElideRight, std::max(width - 2, 1));
    // One pixel on each side is left for the halo: 50-px-wide text with a 12-px line gives a 52×14
    // logical image.
    const QSize size(metrics.horizontalAdvance(shown) + 2, metrics.height() + 2);
    // Physical pixels are rounded up: at ratio 1.5, a width of 52 becomes 78.
    QImage image(QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setFont(font_);
    const QPoint origin(1, 1 + metrics.ascent());
    painter.setPen(halo_);
    // Eight offset copies in the halo colour, with the text drawn on top, give a one-pixel
    // outline.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx != 0 || dy != 0)
                painter.drawText(origin + QPoint(dx, dy), shown);
    painter.setPen(text_);
    painter.drawText(origin, shown);
    return image;
}

}  // namespace quenvar::ui
