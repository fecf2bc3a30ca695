/*
 * Works out where the program's own windows open. keptInside clamps a rectangle into an area, and
 * besideWindow clamps each of four placements around the owner with it, keeping the one that
 * covers the owner least.
 */
#include "widgets/placement.h"

#include <algorithm>

namespace kelvarn {

namespace {
// Room left between two frames, so that they read as two windows.
constexpr int kGap = 4;
} // namespace

QRect keptInside(QRect r, QRect area) {
    // If r is wider than the area, the upper bound falls below area.left() and max wins. For
    // example, with area 0..99 and r 30 wide at left 90, min(90, 70) gives 70.
    r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
    r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
    return r;
}

QPoint besideWindow(QRect owner, QSize frame, QRect screen) {
    const QRect candidates[] = {
        QRect(QPoint(owner.right() + 1 + kGap, owner.top()), frame),             // right
        QRect(QPoint(owner.left(), owner.bottom() + 1 + kGap), frame),           // below
        QRect(QPoint(owner.left() - kGap - frame.width(), owner.top()), frame),  // left
        QRect(QPoint(owner.left(), owner.top() - kGap - frame.height()), frame), // above
    };
    QPoint best;
    qint64 leastCovered = -1;
    for (const QRect& c : candidates) {
        const QRect kept = keptInside(c, screen);
        const QRect covered = kept.intersected(owner);
        const qint64 area = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        // Strict less-than keeps the earlier side on ties, in the order right, below, left, above.
        if (leastCovered < 0 || area < leastCovered) {
            best = kept.topLeft();
            leastCovered = area;
        }
        if (area == 0)
            break;
    }
    return best;
}

} // namespace kelvarn
