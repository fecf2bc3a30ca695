// Buildings: single houses, rows along a street, hamlets, city blocks, rubble.

#include "mapkit.h"
#include "mapkit_paint.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace assetgen {

// Draws one rectangular house, its long side `along` turned by angleDeg about its centre, then
// marks its footprint as taken. The spot is tested with isFreeRect first, so a house never lands
// on water, a road or an earlier building.
void MapKit::building(QPointF centre, double along, double depth, double angleDeg, bool flat,
                      QColor roof) {
    // Returns before any drawing and any random draw, so a skipped house uses up no values from
    // m_rng.
    if (!isFreeRect(centre, along, depth, angleDeg))
        return;
    const Terrain& t = m_terrain;
    QPainter& p = m_painter;
    p.save();
    p.translate(centre);
    p.rotate(angleDeg);
    // The rectangle is centred on the local origin, so the rotation above turns it about its own
    // centre.
    const QRectF r(-along / 2, -depth / 2, along, depth);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // Shadow towards the south-east whatever the building's angle.
    p.drawRect(r.translated(QTransform().rotate(-angleDeg).map(QPointF(1.8, 1.8))));
    // Only a missing roof colour draws from m_rng. Flat roofs get flatRoof at a random brightness
    // of 0.88 to 1.1, a style with no roof colours gets a fixed red, and otherwise one of t.roofs
    // is picked.
    if (!roof.isValid())
        roof = flat              ? scaled(t.flatRoof, m_rng.range(0.88, 1.1))
               : t.roofs.empty() ? QColor(170, 80, 60)
                                 : t.roofs[size_t(m_rng.below(int(t.roofs.size())))];
    const QColor edge = scaled(roof, 0.55);
    // A flat roof gets its outline plus a lighter ring inset 1.6 pixels, like a parapet.
    if (flat) {
        p.setPen(QPen(edge, 0.8));
        p.setBrush(roof);
        p.drawRect(r);
        p.setPen(QPen(withAlpha(scaled(roof, 1.2), 160), 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1.6, 1.6, -1.6, -1.6));
    } else {
        // A pitched roof: the half facing the light is brighter.
        const bool northLit = std::cos(angleDeg * kPi / 180) >= 0;
        p.setPen(Qt::NoPen);
        // Worked case: at angle 0, cos is 1, so the local top half (facing north) gets 1.14. At
        // 180 the rectangle is upside down, cos is -1, and the bright factor moves to the local
        // bottom half, which now faces north.
        p.setBrush(scaled(roof, northLit ? 1.14 : 0.84));
        p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() / 2));
        p.setBrush(scaled(roof, northLit ? 0.84 : 1.14));
        p.drawRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2));
        p.setPen(QPen(edge, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        // The ridge runs along the local x axis, stopping 1 pixel short of each gable.
        p.drawLine(QPointF(r.left() + 1, 0), QPointF(r.right() - 1, 0));
    }
    p.restore();
    QPainterPath shape;
    // The taken footprint is 2 pixels larger in each direction than the drawn house, so later
    // houses keep at least a small gap.
    shape.addPolygon(rectPolygon(centre, along + 2, depth + 2, angleDeg));
    block(shape);
}

// Draws any outline as one building with a 2.5-pixel south-east shadow. Unlike building(), there
// is no free-space test: it always draws and always marks the outline as taken.
void MapKit::bigBuilding(const QPainterPath& outline, const QColor& roof) {
    QPainter& p = m_painter;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawPath(outline.translated(2.5, 2.5));
    p.setPen(QPen(scaled(roof, 0.5), 1.1));
    p.setBrush(roof);
    p.drawPath(outline);
    // Clipped to the outline, the second 1-pixel stroke shows only on its inner half, giving a
    // light line just inside the dark edge.
    p.setClipPath(outline);
    p.setPen(QPen(withAlpha(scaled(roof, 1.2), 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.restore();
    block(outline);
}

// Walks the smoothed street by arc length and, on each side, tries a house at random spacing. The
// side loop uses +normal for side 0 and -normal for every later side, so sides = 1 builds only on
// the +normal side.
void MapKit::houses(const Points& street, double probability, double setback, bool flat,
                    int sides) {
    const QPainterPath path = smooth(street);
    const double length = path.length();
    for (int side = 0; side < sides; ++side) {
        const double sign = side == 0 ? 1 : -1;
        double s = m_rng.range(2, 10);
        // Houses stop 4 pixels short of the street's end.
        while (s < length - 4) {
            const double along = m_rng.range(7, 13), depth = m_rng.range(6, 9.5);
            const double pct = path.percentAtLength(s);
            const QPointF at = path.pointAtPercent(pct);
            // Qt gives the tangent angle counter-clockwise with y up, so on screen the tangent is
            // (cos a, -sin a), and (sin a, cos a) is perpendicular to it. Rotating by -a degrees
            // lines the house's long side up with the street.
            const double a = path.angleAtPercent(pct) * kPi / 180;
            const QPointF normal(std::sin(a), std::cos(a));
            if (m_rng.chance(probability)) {
                // Places the house centre so that its near face sits setback plus 0 to 2.5 pixels
                // from the street's centre line. Example: setback 6 and depth 8 give a centre
                // offset of 10 to 12.5.
                const double off = setback + depth / 2 + m_rng.range(0, 2.5);
                building(at + normal * sign * off, along, depth, -a * 180 / kPi, flat);
                // 35% of houses get a small outbuilding further back, offset by depth/2 + 7 more
                // and shifted up to 3 pixels along the street.
                if (m_rng.chance(0.35))
                    building(at + normal * sign * (off + depth / 2 + 7) +
                                 QPointF(std::cos(a), -std::sin(a)) * m_rng.range(-3, 3),
                             m_rng.range(4, 7), m_rng.range(4, 6), -a * 180 / kPi, flat);
            }
            // Advances by the house length plus a 2 to 6 pixel gap, whether or not a house was
            // built, so failed chances leave gaps in the row.
            s += along + m_rng.range(2, 6);
        }
    }
}

// Samples random points in the region's bounding box and keeps those inside the region and free.
// Only accepted points count toward `count`, with at most count × 30 tries; for example, count 4
// allows 120 tries, so a crowded region may end with fewer farmsteads.
void MapKit::hamlet(const QPainterPath& region, int count) {
    const QImage mask = maskOf(region);
    const QRectF b = region.boundingRect();
    for (int i = 0, tries = 0; i < count && tries < count * 30; ++tries) {
        const QPointF at(m_rng.range(b.left(), b.right()), m_rng.range(b.top(), b.bottom()));
        // Only the main point is tested here. Each building below still makes its own footprint
        // test, so some of a farmstead's buildings may be skipped while it still counts.
        if (!inMask(mask, at) || !isFree(at))
            continue;
        const double angle = m_rng.range(-30, 30);
        building(at, m_rng.range(9, 14), m_rng.range(6, 9), angle);
        // The second building sits 11 pixels away along the farmstead's rotated y axis, and the
        // optional third sits 12 pixels away along its x axis.
        building(at + QTransform().rotate(angle).map(QPointF(m_rng.range(-3, 3), 11)),
                 m_rng.range(7, 12), m_rng.range(5, 7), angle);
        if (m_rng.chance(0.5))
            building(at + QTransform().rotate(angle).map(QPointF(12, m_rng.range(0, 6))),
                     m_rng.range(5, 7), m_rng.range(7, 10), angle);
        ++i;
    }
}

// Lays a rotated lattice of blocks, each repeating every block size plus street width, and builds
// each block whose centre and four corners all lie inside the area and are free.
void MapKit::cityBlocks(const QPainterPath& areaPath, QPointF origin, double angleDeg,
                        double blockW, double blockH, double street, double ruin, double park) {
    const Terrain& t = m_terrain;
    const QImage mask = maskOf(areaPath);
    QPainter& p = m_painter;
    QTransform toWorld;
    toWorld.translate(origin.x(), origin.y());
    toWorld.rotate(angleDeg);
    const double pitchU = blockW + street, pitchV = blockH + street;
    // Enough cells to span the picture's diagonal (about 917 pixels) from the origin in every
    // direction. Example: a 60-pixel pitch gives 15 + 2 = 17, so 35 × 35 cells are tried.
    const int reach = int(std::hypot(kWidth, kHeight) / std::min(pitchU, pitchV)) + 2;
    for (int j = -reach; j <= reach; ++j)
        for (int i = -reach; i <= reach; ++i) {
            const QRectF local(i * pitchU, j * pitchV, blockW, blockH);
            const QPointF centre = toWorld.map(local.center());
            // Cheaply skips cells whose centre lies more than a block beyond the picture.
            if (centre.x() < -blockW || centre.y() < -blockH || centre.x() > kWidth + blockW ||
                centre.y() > kHeight + blockH)
                continue;
            const QPolygonF poly = toWorld.map(QPolygonF(local));
            // Only these five points are tested, not the whole block outline.
            bool inside = inMask(mask, centre) && isFree(centre);
            for (QPointF c : poly)
                inside = inside && inMask(mask, c) && isFree(c);
            if (!inside)
                continue;
            p.save();
            p.setTransform(toWorld, true);
            p.setPen(QPen(scaled(t.builtUp, 0.75), 0.8));
            p.setBrush(t.builtUp);
            p.drawRect(local);
            // A park replaces the block with grass and about one tree per 40 square pixels; for
            // example, a 40 × 30 block gets 30 trees. The `continue` skips block(), so parks are
            // not marked as taken.
            if (m_rng.chance(park)) {
                p.setBrush(mix(t.fieldGround, t.woodLight, 0.4));
                p.drawRect(local.adjusted(1, 1, -1, -1));
                p.setPen(Qt::NoPen);
                for (int k = 0; k < int(local.width() * local.height() / 40); ++k) {
                    const QPointF at(m_rng.range(local.left() + 3, local.right() - 3),
                                     m_rng.range(local.top() + 3, local.bottom() - 3));
                    p.setBrush(withAlpha(t.woodDark, 150));
                    p.drawEllipse(at + QPointF(0.8, 0.8), 2.8, 2.8);
                    p.setBrush(m_rng.chance(0.5) ? t.wood : t.woodLight);
                    p.drawEllipse(at, 2.7, 2.7);
                }
                p.restore();
                continue;
            }
            // Buildings round the edge of the block, a yard in the middle.
            const double depth = std::min(m_rng.range(8, 12), std::min(blockW, blockH) / 2.2);
            struct Side {
                QPointF start, dir, inward;
                double length;
            };
            // The four sides run round the block clockwise on screen, each with its inward
            // direction, so strips at the corners overlap.
            const Side sides[4] = {
                {local.topLeft(), {1, 0}, {0, 1}, local.width()},
                {local.topRight(), {0, 1}, {-1, 0}, local.height()},
                {local.bottomRight(), {-1, 0}, {0, -1}, local.width()},
                {local.bottomLeft(), {0, -1}, {1, 0}, local.height()},
            };
            for (const Side& sd : sides) {
                double s = 0;
                while (s < sd.length - 2) {
                    // Each strip is 7 to 17 long, clamped to what is left; the side ends once less
                    // than 2 remains.
                    const double len = std::min(m_rng.range(7, 17), sd.length - s);
                    const QPointF a = sd.start + sd.dir * s;
                    const QPointF b = a + sd.dir * len + sd.inward * depth;
                    // Normalised because the direction can be negative, then shrunk by 0.5 so
                    // neighbouring strips show a hairline between them.
                    const QRectF seg = QRectF(a, b).normalized().adjusted(0.5, 0.5, -0.5, -0.5);
                    // A ruined strip becomes grey ground with about one dot per 6 square pixels
                    // and a broken wall covering 30 to 100% of its top edge.
                    if (m_rng.chance(ruin)) {
                        p.setPen(Qt::NoPen);
                        p.setBrush(QColor(150, 136, 120));
                        p.drawRect(seg);
                        for (int k = 0; k < int(seg.width() * seg.height() / 6); ++k) {
                            const QPointF at(m_rng.range(seg.left(), seg.right()),
                                             m_rng.range(seg.top(), seg.bottom()));
                            p.setBrush(m_rng.chance(0.5) ? QColor(96, 86, 76)
                                                         : QColor(190, 180, 166));
                            p.drawEllipse(at, 0.9, 0.9);
                        }
                        p.setPen(QPen(QColor(70, 62, 56), 1));
                        p.drawLine(seg.topLeft(),
                                   seg.topLeft() + QPointF(seg.width() * m_rng.range(0.3, 1), 0));
                    } else if (m_rng.chance(0.93)) {
                        // The && skips the roofMix draw when the style has no roof colours, which
                        // changes how many random values are used.
                        const QColor base = !t.roofs.empty() && m_rng.chance(t.roofMix)
                                                ? t.roofs[size_t(m_rng.below(int(t.roofs.size())))]
                                                : t.flatRoof;
                        const QColor roof = scaled(base, m_rng.range(0.86, 1.1));
                        p.setPen(Qt::NoPen);
                        p.setBrush(QColor(0, 0, 0, 60));
                        p.drawRect(seg.translated(1.2, 1.2));
                        p.setPen(QPen(scaled(roof, 0.6), 0.7));
                        p.setBrush(roof);
                        p.drawRect(seg);
                    }
                    s += len;
                }
            }
            p.restore();
            // The whole block, yard included, is marked as taken after drawing.
            QPainterPath shape;
            shape.addPolygon(poly);
            block(shape);
        }
}

// `count` is a number of tries: samples outside the region are dropped. There is no free-space
// test and nothing is marked as taken.
void MapKit::rubble(const QPainterPath& region, int count) {
    const QImage mask = maskOf(region);
    const QRectF b = region.boundingRect();
    QPainter& p = m_painter;
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF at(m_rng.range(b.left(), b.right()), m_rng.range(b.top(), b.bottom()));
        if (!inMask(mask, at))
            continue;
        p.setBrush(m_rng.chance(0.5) ? QColor(110, 100, 90, 200) : QColor(196, 186, 170, 200));
        p.drawEllipse(at, m_rng.range(0.7, 1.6), m_rng.range(0.7, 1.4));
    }
    p.restore();
}

} // namespace assetgen
