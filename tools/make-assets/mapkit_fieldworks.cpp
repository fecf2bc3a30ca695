// Field works: trenches, tank ditches, bunkers, craters, airfields.

#include "mapkit.h"
#include "mapkit_paint.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace assetgen {

// Samples the smoothed line every 6 pixels and pushes alternate samples 2.6 pixels to either side,
// making a zigzag. It is stroked twice: first a wide pale band, then a thin dark core; miter joins
// keep the corners sharp.
void MapKit::trench(const Points& pts) {
    const QPainterPath path = smooth(pts);
    const double length = path.length();
    QPainterPath zig;
    int k = 0;
    // Because the loop ends once s passes the length, the last point can fall up to 6 pixels short
    // of the line's end.
    for (double s = 0; s <= length; s += 6, ++k) {
        const double pct = path.percentAtLength(std::min(s, length));
        const QPointF at = path.pointAtPercent(pct);
        const double a = path.angleAtPercent(pct) * kPi / 180;
        const QPointF normal(std::sin(a), std::cos(a));
        const QPointF pt = at + normal * ((k % 2) ? 2.6 : -2.6);
        if (k == 0)
            zig.moveTo(pt);
        else
            zig.lineTo(pt);
    }
    QPainter& p = m_painter;
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(196, 170, 120, 220), 4.6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.drawPath(zig);
    p.setPen(QPen(QColor(60, 44, 30), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.drawPath(zig);
    p.restore();
}

// Draws the ditch line, then a triangular tooth every 7 pixels starting at 3. Each tooth has a
// 4.8-pixel base on the line and its tip 4.2 pixels out on the (sin a, cos a) side.
void MapKit::tankDitch(const Points& pts) {
    const QPainterPath path = smooth(pts);
    const double length = path.length();
    QPainter& p = m_painter;
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(72, 56, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(72, 56, 40));
    for (double s = 3; s < length; s += 7) {
        const double pct = path.percentAtLength(s);
        const QPointF at = path.pointAtPercent(pct);
        const double a = path.angleAtPercent(pct) * kPi / 180;
        const QPointF dir(std::cos(a), -std::sin(a)), normal(std::sin(a), std::cos(a));
        QPolygonF tooth;
        tooth << at - dir * 2.4 << at + dir * 2.4 << at + normal * 4.2;
        p.drawPolygon(tooth);
    }
    p.restore();
}

// A pale apron of radius 1.1 × size, a grey square, and a heavier stroke along the middle half of
// its north edge.
void MapKit::bunker(QPointF at, double size) {
    QPainter& p = m_painter;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 170, 130, 160));
    p.drawEllipse(at, size * 1.1, size * 1.1);
    p.setPen(QPen(QColor(24, 24, 24), 1.4));
    p.setBrush(QColor(120, 120, 116));
    p.drawRect(QRectF(at.x() - size / 2, at.y() - size / 2, size, size));
    p.setPen(QPen(QColor(24, 24, 24), 1.6));
    p.drawLine(at + QPointF(-size / 4, -size / 2 - 0.2), at + QPointF(size / 4, -size / 2 - 0.2));
    p.restore();
}

// `count` is a number of tries: points outside the region or on taken ground are skipped. Craters
// do not mark ground as taken.
void MapKit::craters(const QPainterPath& region, int count) {
    const QImage mask = maskOf(region);
    const QRectF b = region.boundingRect();
    QPainter& p = m_painter;
    p.save();
    for (int i = 0; i < count; ++i) {
        const QPointF at(m_rng.range(b.left(), b.right()), m_rng.range(b.top(), b.bottom()));
        if (!inMask(mask, at) || !isFree(at))
            continue;
        const double r = m_rng.range(2, 4.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 220, 200, 120));
        // The pale rim is 1.2 larger and shifted 0.6 north-west, so the dark pit's lower right
        // edge meets it.
        p.drawEllipse(at + QPointF(-0.6, -0.6), r + 1.2, r + 1.2);
        p.setBrush(QColor(70, 58, 46, 170));
        p.drawEllipse(at, r, r);
    }
    p.restore();
}

void MapKit::runway(QPointF a, QPointF b, double width) {
    const QLineF line(a, b);
    QPainter& p = m_painter;
    p.save();
    p.translate(a);
    // QLineF::angle counts counter-clockwise with y up, so rotating by its negative turns local x
    // toward b on screen.
    p.rotate(-line.angle());
    const double len = line.length();
    const QRectF r(0, -width / 2, len, width);
    p.setPen(QPen(QColor(80, 80, 78), 1.2));
    p.setBrush(QColor(198, 196, 188));
    p.drawRect(r);
    QPen centre(QColor(250, 250, 246), 1.2, Qt::CustomDashLine, Qt::FlatCap);
    centre.setDashPattern({6, 5});
    p.setPen(centre);
    p.drawLine(QPointF(14, 0), QPointF(len - 14, 0));
    p.setPen(QPen(QColor(250, 250, 246), 1.4));
    // Threshold bars every 3 pixels across, 3 to 10 pixels in from each end. Example: width 30
    // runs y from -12 to 12, giving 9 bars per end.
    for (double y = -width / 2 + 3; y <= width / 2 - 3; y += 3) {
        p.drawLine(QPointF(3, y), QPointF(10, y));
        p.drawLine(QPointF(len - 10, y), QPointF(len - 3, y));
    }
    p.restore();
    QPainterPath shape;
    // Uses the same translate and rotate as the drawing, so the taken shape matches the painted
    // strip.
    shape.addPolygon(QTransform().translate(a.x(), a.y()).rotate(-line.angle()).map(QPolygonF(r)));
    block(shape);
}

} // namespace assetgen
