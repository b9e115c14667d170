#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

namespace quenvar::ui {

// The servers' names as the strip writes them, laid out once and kept: the strip repaints every
// second and the names rarely change. A name too wide for its band ends in "...".
class BandNames {
public:
    void SetFont(const QFont& font);
    const QStaticText& Text(const QString& name, int width);

private:
    struct Key {
        QString name;
        int width;
        bool operator==(const Key& other) const {
            return width == other.width && name == other.name;
        }
    };
    friend size_t qHash(const Key& key, size_t seed = 0) {
        return qHashMulti(seed, key.name, key.width);
    }

    static constexpr qsizetype kMaxKept = 512;  // names of deleted or renamed servers go too

    QFont font_;
    QHash<Key, QStaticText> texts_;
};

}  // namespace quenvar::ui
