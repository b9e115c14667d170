#include "dropzone/BandNames.h"

#include <QFontMetrics>

namespace quenvar::ui {

void BandNames::SetFont(const QFont& font) {
    font_ = font;
    texts_.clear();
}

const QStaticText& BandNames::Text(const QString& name, int width) {
    const Key key{name, width};
    auto found = texts_.constFind(key);
    if (found != texts_.constEnd())
        return *found;
    if (texts_.size() >= kMaxKept)
        texts_.clear();
    QStaticText text(QFontMetrics(font_).elidedText(name, Qt::ElideRight, width));
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), font_);
    return *texts_.insert(key, std::move(text));
}

}  // namespace quenvar::ui
