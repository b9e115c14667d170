#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>

namespace quenvar::ui {

// The servers' names as the strip writes them over the charts: in the text colour with a
// one-pixel halo of the background colour, so that a name stays readable where the red area
// reaches it. Each name is drawn once into a small image and kept: the strip repaints every second
// and the names rarely change. A name too wide for its band ends in "...".
class BandNames {
public:
    BandNames(QColor text, QColor halo);

    void SetFont(const QFont& font);
    // The name for a band width, drawn for the device pixel ratio; its text starts at (1, 1).
    const QImage& Image(const QString& name, int width, qreal ratio);

private:
    struct Key {
        QString name;
        int width;
        qreal ratio;
        bool operator==(const Key& other) const {
            return width == other.width && ratio == other.ratio && name == other.name;
        }
    };
    friend size_t qHash(const Key& key, size_t seed = 0) {
        return qHashMulti(seed, key.name, key.width, key.ratio);
    }

    QImage Draw(const QString& name, int width, qreal ratio) const;

    static constexpr qsizetype kMaxKept = 512;  // names of deleted or renamed servers go too

    QColor text_;
    QColor halo_;
    QFont font_;
    QHash<Key, QImage> images_;
};

}  // namespace quenvar::ui
