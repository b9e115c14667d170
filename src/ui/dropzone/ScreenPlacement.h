#pragma once

#include <QList>
#include <QRect>

namespace quenvar::ui {

// Keeps a small window within reach. A window counts as reachable while a piece of it big enough
// to grab (kGrabWidth by kGrabHeight, or the whole window when it is smaller) lies on one screen;
// a window that is not (its monitor unplugged, a smaller resolution) moves fully onto the screen
// nearest to it, keeping its size as far as that screen allows.
class ScreenPlacement {
public:
    static constexpr int kGrabWidth = 40;
    static constexpr int kGrabHeight = 20;

    // The window's geometry brought within reach of screens (their available areas); unchanged
    // when it is within reach already or when there is no screen.
    static QRect Reachable(const QRect& window, const QList<QRect>& screens);

private:
    static bool IsReachable(const QRect& window, const QList<QRect>& screens);
    static QRect Nearest(const QRect& window, const QList<QRect>& screens);
    static QRect MovedInside(const QRect& window, const QRect& screen);
};

}  // namespace quenvar::ui
