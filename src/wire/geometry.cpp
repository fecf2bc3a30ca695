/*
 * Works out where board items fall: the centred squares of erasers, markers and class icons, the
 * pen's current point carried from item to item, and each item's footprint, one pixel wider on
 * every side than what it draws. A caller going through a run of items passes each item to
 * currentPointAfter before taking the next item's footprint, because a line's rectangle starts at
 * that point.
 */
#include "wire/geometry.h"

#include "common/classes.h"

namespace kelvarn::wire::geometry {

QRect centredSquare(QPoint p, int side) {
    // Integer halving puts the centre at the bottom right for even sides. Side 20 at (100,100)
    // covers 90..109, and side 5 at (10,10) covers 8..12.
    return QRect(p - QPoint(side / 2, side / 2), QSize(side, side));
}

QPoint currentPointAfter(const BoardItem& item, QPoint current) {
    return std::visit(Overloaded{[](const StrokePoint& i) { return QPoint(i.x, i.y); },
                                 [](const StrokeLine& i) { return QPoint(i.x, i.y); },
                                 [current](const auto&) { return current; }},
                      item);
}

QRect footprint(const BoardItem& item, QPoint current) {
    const auto grown = [](const QRect& r) { return r.adjusted(-1, -1, 1, 1); };
    return std::visit(
        Overloaded{[&](const StrokePoint& i) {
                       return grown(QRect(QPoint(i.x, i.y), QSize(kPenWidth, kPenWidth)));
                   },
                   [&](const StrokeLine& i) {
                       // normalized() keeps a line drawn up or left positive. For current (10,10)
                       // to (5,20), this spans x 5..10 and y 10..20.
                       const QRect span = QRect(current, QPoint(i.x, i.y)).normalized();
                       // The 2 x 2 stamp reaches one pixel past each line pixel, so the example
                       // becomes 5..11 by 10..21 and then 4..12 by 9..22 once grown.
                       return grown(span.adjusted(0, 0, kPenWidth - 1, kPenWidth - 1));
                   },
                   [&](const Erase& i) {
                       return grown(centredSquare({i.x, i.y}, kEraserSize));
                   },
                   [&](const Marker& i) {
                       return grown(centredSquare({i.x, i.y}, kMarkerSize));
                   },
                   [&](const ClassIcon& i) {
                       return grown(centredSquare({i.x, i.y}, kClassIconSize));
                   }},
        item);
}

Staging stagingOf(const ClassIcon& icon) {
    if (icon.code == QLatin1String(kNoClass))
        return Staging::Blank;
    // The no-class code is tested first, so it stamps a blank even if findClass would match it.
    return findClass(icon.code) ? Staging::OwnIcon : Staging::LastStaged;
}

} // namespace kelvarn::wire::geometry
