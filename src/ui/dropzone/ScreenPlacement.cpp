/*
 * Pure geometry on QRects with no widget state. Reachable asks IsReachable first. If the window is
 * not reachable, Nearest picks the screen closest to the window's centre, and MovedInside shrinks
 * and shifts the window onto it.
 */
#include "dropzone/ScreenPlacement.h"

#include <algorithm>
#include <limits>

namespace quenvar::ui {

namespace {

// Squared distance from point to the nearest point of rect (0 inside).
long long SquaredDistance(const QPoint& point, const QRect& rect) {
    // Each gap is 0 when the coordinate lies between the edges and otherwise the distance to the
    // nearer edge; long long keeps the squares from overflowing.
    const long long dx = std::max({rect.left() - point.x(), 0, point.x() - rect.right()});
    const long long dy = std::max({rect.top() - point.y(), 0, point.y() - rect.bottom()});
    return dx * dx + dy * dy;
}

}  // namespace

QRect ScreenPlacement::Reachable(const QRect& window, const QList<QRect>& screens) {
    // An empty list returns the window unchanged, which also keeps Nearest from calling first() on
    // no screens.
    if (screens.isEmpty() || IsReachable(window, screens))
        return window;
    return MovedInside(window, Nearest(window, screens));
}

bool ScreenPlacement::IsReachable(const QRect& window, const QList<QRect>& screens) {
    // A window smaller than the grab area needs only its own size: a 30×100 window needs 30×20.
    const int needWidth = std::min(kGrabWidth, window.width());
    const int needHeight = std::min(kGrabHeight, window.height());
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
        // The piece must lie on a single screen; pieces on two screens are not added together.
        const QRect visible = window.intersected(screen);
        return !visible.isEmpty() && visible.width() >= needWidth && visible.height() >= needHeight;
    });
}

QRect ScreenPlacement::Nearest(const QRect& window, const QList<QRect>& screens) {
    const QPoint centre = window.center();
    QRect nearest = screens.first();
    long long best = std::numeric_limits<long long>::max();
    for (const QRect& screen : screens) {
        const long long distance = SquaredDistance(centre, screen);
        // The strict less-than keeps the earlier screen on ties, and a centre inside a screen
        // scores 0.
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

QRect ScreenPlacement::MovedInside(const QRect& window, const QRect& screen) {
    // The size is bounded to the screen first, so the clamp bounds below stay in order.
    QRect moved(window.topLeft(), window.size().boundedTo(screen.size()));
    // On a screen spanning 0 to 1919, a 200-px window at left 1850 moves to 1720.
    moved.moveLeft(std::clamp(moved.left(), screen.left(), screen.right() - moved.width() + 1));
    moved.moveTop(std::clamp(moved.top(), screen.top(), screen.bottom() - moved.height() + 1));
    return moved;
}

}  // namespace quenvar::ui
