// The kit itself, the terrain and what covers the land: fields, woods,
// orchards, marsh and plain areas.

#include "mapkit.h"
#include "mapkit_paint.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace assetgen {

// Both generators take their seed from the map name. The noise seed is XORed with a constant so it
// differs from the random generator's seed. m_blocked starts all zero, which means every pixel is
// free. The painter stays open on m_image for the kit's whole life.
MapKit::MapKit(const QString& name, const Terrain& terrain)
    : m_name(name), m_terrain(terrain), m_rng(seedFrom(name)),
      m_noise(seedFrom(name) ^ 0x5DEECE66Dull), m_image(kWidth, kHeight, QImage::Format_RGB32),
      m_blocked(kWidth, kHeight, QImage::Format_Grayscale8) {
    m_image.fill(terrain.low);
    m_blocked.fill(0);
    m_painter.begin(&m_image);
    m_painter.setRenderHint(QPainter::Antialiasing);
}

double MapKit::fbm(double x, double y, double scale, int octaves) const {
    // Dividing by scale makes the features about scale pixels across. A scale of zero is not
    // guarded.
    return m_noise.fbm(x / scale, y / scale, octaves);
}

// The polyline is treated as straight segments. Each point is projected onto a segment with t
// clamped to [0,1], and the smallest squared distance is kept. The square root is taken only once,
// at the end. For example, the segment (0,0)–(10,0) and p = (5,3) give t = 0.5 and a distance of
// 3. A line with fewer than two points gives 1e9.
double MapKit::distanceTo(const Points& line, QPointF p) {
    double best = 1e18;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i], b = line[i + 1];
        const QPointF ab = b - a, ap = p - a;
        const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
        const double t = len2 > 0 ? clamp01((ap.x() * ab.x() + ap.y() * ab.y()) / len2) : 0;
        const QPointF d = p - (a + ab * t);
        best = std::min(best, d.x() * d.x() + d.y() * d.y());
    }
    return std::sqrt(best);
}

double MapKit::heightAt(double x, double y) const {
    // Coordinates are truncated and clamped to the image. Before ground has run, the height is 0
    // everywhere.
    const int ix = std::clamp(int(x), 0, kWidth - 1), iy = std::clamp(int(y), 0, kHeight - 1);
    return m_height.empty() ? 0 : m_height[size_t(iy * kWidth + ix)];
}

void MapKit::ground(const std::function<double(double, double)>& height) {
    // The painter is ended while pixels are written straight into scanlines. It is restarted
    // afterwards with antialiasing switched on again.
    m_painter.end();
    m_height.assign(size_t(kWidth * kHeight), 0.f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            m_height[size_t(y * kWidth + x)] = float(height(x + 0.5, y + 0.5));

    const Terrain& t = m_terrain;
    // A fully opaque grain colour changes brightness by up to ±16%.
    const double grainAmount = t.grain.alphaF() * 0.16;
    // Light from the north-west, a little above the horizon.
    const double lx = -0.55, ly = -0.6, lz = 0.58;
    const double lnorm = std::sqrt(lx * lx + ly * ly + lz * lz);
    for (int y = 0; y < kHeight; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            auto h = [&](int px, int py) {
                px = std::clamp(px, 0, kWidth - 1);
                py = std::clamp(py, 0, kHeight - 1);
                return double(m_height[size_t(py * kWidth + px)]);
            };
            const double hv = h(x, y);
            const double moist = m_noise.fbm(x / 150.0 + 40, y / 150.0 - 70, 4);
            QColor c = mix(t.low, t.high, hv);
            // Dry colour blends in up to 65% as the separate moisture noise rises from 0.48 to
            // 0.72.
            c = mix(c, t.dry, smoothstep(0.48, 0.72, moist) * 0.65);
            const double snowNoise = m_noise.value(x / 9.0 + 300, y / 9.0) - 0.5;
            // The snow blends in over a 0.05 band above snowLine. The small noise term makes that
            // edge ragged.
            c = mix(c, t.snow, smoothstep(t.snowLine, t.snowLine + 0.05, hv + snowNoise * 0.04));
            const double grain = (m_noise.value(x / 1.7 + 900, y / 1.7 - 900) - 0.5) * 2;
            double shade = 1 + grain * grainAmount;

            // The slope comes from central differences. At the borders the clamp repeats the edge
            // pixel.
            const double hx = (h(x + 1, y) - h(x - 1, y)) / 2, hy = (h(x, y + 1) - h(x, y - 1)) / 2;
            // Heights are roughly unit-sized over the whole map, so the slopes are multiplied by
            // 110 to give visible shading.
            const double k = 110;
            double nx = -hx * k, ny = -hy * k, nz = 1;
            const double nn = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nn, ny /= nn, nz /= nn;
            const double dot = (nx * lx + ny * ly + nz * lz) / lnorm;
            // Subtracting the flat-ground term lz/lnorm makes level ground shade exactly 1. Slopes
            // facing the north-west light get brighter, and the shade is limited to the range
            // 0.66–1.28.
            shade *= std::clamp(1 + t.relief * (dot - lz / lnorm) * 1.1, 0.66, 1.28);
            c = scaled(c, shade);

            if (t.contourStep > 0) {
                const double v = hv / t.contourStep;
                const double f = v - std::floor(v);
                // levelDist is the gap in height to the nearest contour level. Dividing it by the
                // slope turns it into pixels. For example, with step 0.05 and hv 0.252: v = 5.04,
                // levelDist = 0.002, and a slope of 0.004 gives 0.5 px, so the line is drawn at
                // one third of its alpha.
                const double levelDist = std::min(f, 1 - f) * t.contourStep;
                // The slope has a floor of 1e-6 so flat ground does not divide by zero.
                const double slope = std::max(std::sqrt(hx * hx + hy * hy), 1e-6);
                const double px = levelDist / slope;
                double a = clamp01(1 - px / 0.75) * t.contour.alphaF();
                // Every fifth level is drawn darker. In the example above, lround(5.04) = 5 makes
                // it a bold line.
                if (int(std::lround(v)) % 5 == 0)
                    a = std::min(1.0, a * 1.9);
                c = mix(c, QColor(t.contour.red(), t.contour.green(), t.contour.blue()), a);
            }
            line[x] = c.rgb();
        }
    }
    m_painter.begin(&m_image);
    m_painter.setRenderHint(QPainter::Antialiasing);
}

// The curve is a Catmull-Rom spline through all the points, written as cubic Béziers with control
// points p1+(p2−p0)/6 and p2−(p3−p1)/6. With no points the path is empty, and with one point it is
// a bare moveTo.
QPainterPath MapKit::smooth(const Points& pts, bool closed) {
    QPainterPath path;
    const int n = int(pts.size());
    if (n == 0)
        return path;
    path.moveTo(pts[0]);
    if (n == 1)
        return path;
    auto at = [&](int i) {
        // The double modulo wraps negative indices, so i = −1 becomes n−1.
        if (closed)
            return pts[size_t(((i % n) + n) % n)];
        // Open curves repeat their end points, so the curve starts and ends exactly on them.
        return pts[size_t(std::clamp(i, 0, n - 1))];
    };
    const int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// Unlike smooth, this keeps straight edges and sharp corners.
QPainterPath MapKit::polygon(const Points& pts) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
    path.closeSubpath();
    return path;
}

// There are 18 points around an ellipse, each radius scaled by 1 plus roughness times a centred
// noise value, and the shape is rotated by angleDeg. The phase uses one random draw, so each blob
// has its own outline and later draws shift.
QPainterPath MapKit::blob(QPointF centre, double rx, double ry, double roughness, double angleDeg) {
    Points pts;
    const int n = 18;
    const double phase = m_rng.range(0, 100);
    const double rot = angleDeg * kPi / 180;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        const double r = 1 + roughness * (m_noise.value(phase + i * 0.9, phase) - 0.5) * 2;
        const double x = std::cos(a) * rx * r, y = std::sin(a) * ry * r;
        pts.emplace_back(centre.x() + x * std::cos(rot) - y * std::sin(rot),
                         centre.y() + x * std::sin(rot) + y * std::cos(rot));
    }
    return smooth(pts, true);
}

void MapKit::block(const QPainterPath& shape) {
    // This painter has no antialiasing hint, so covered pixels become fully white.
    QPainter p(&m_blocked);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(shape);
}

bool MapKit::isFree(QPointF pt) const {
    const int x = int(std::floor(pt.x())), y = int(std::floor(pt.y()));
    // Points off the image count as blocked, so nothing is placed past the edges.
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
        return false;
    return m_blocked.constScanLine(y)[x] < 128;
}

bool MapKit::isFreeRect(QPointF centre, double along, double depth, double angleDeg) const {
    // The rectangle is grown by 2 units in each dimension, and its corners and centre must all be
    // free.
    const QPolygonF poly = rectPolygon(centre, along + 2, depth + 2, angleDeg);
    for (QPointF pt : poly)
        if (!isFree(pt))
            return false;
    return isFree(centre);
}

void MapKit::area(const QPainterPath& region, const QColor& fill, const QColor& edge) {
    // An edge colour with zero alpha gives no outline.
    m_painter.setPen(edge.alpha() ? QPen(edge, 1) : QPen(Qt::NoPen));
    m_painter.setBrush(fill);
    m_painter.drawPath(region);
}

void MapKit::fields(const QPainterPath& region, double angleDeg, double minWidth, double maxWidth,
                    double minLength, double maxLength) {
    const Terrain& t = m_terrain;
    if (t.crops.empty())
        return;
    const QImage mask = maskOf(region);
    const QRectF b = region.boundingRect();
    const QPointF c = b.center();
    // The reach is half the bounding box diagonal plus one full parcel length, so the rotated
    // strips cover the whole region at any angle.
    const double r = std::hypot(b.width(), b.height()) / 2 + maxLength;
    QPainter& p = m_painter;
    p.save();
    // The clip is set before the rotation, so it stays in map coordinates and trims parcels that
    // overhang the region.
    p.setClipPath(region);
    p.setPen(Qt::NoPen);
    p.setBrush(t.fieldGround);
    p.drawPath(region);
    QTransform toWorld;
    toWorld.translate(c.x(), c.y());
    toWorld.rotate(angleDeg);
    p.setTransform(toWorld, true);
    // Columns of random width w run along u, and each column is cut into parcels of random length
    // l along v.
    for (double u = -r; u < r;) {
        const double w = m_rng.range(minWidth, maxWidth);
        const bool hedge = m_rng.chance(0.35);
        for (double v = -r; v < r;) {
            const double l = m_rng.range(minLength, maxLength);
            // Insetting by 1.2 leaves 2.4-unit gaps, through which fieldGround shows as
            // boundaries.
            const QRectF parcel(u + 1.2, v + 1.2, w - 2.4, l - 2.4);
            // A parcel is drawn if its centre or either of two opposite corners falls in the mask.
            // Parcels only touching the region at their other corners are skipped.
            if (inMask(mask, toWorld.map(parcel.center())) ||
                inMask(mask, toWorld.map(parcel.topLeft())) ||
                inMask(mask, toWorld.map(parcel.bottomRight()))) {
                QColor crop = t.crops[size_t(m_rng.below(int(t.crops.size())))];
                crop = scaled(crop, m_rng.range(0.94, 1.06));
                p.setPen(Qt::NoPen);
                p.setBrush(crop);
                p.drawRect(parcel);
                if (m_rng.chance(0.5)) {
                    // Furrows along the parcel.
                    p.setPen(QPen(scaled(crop, 0.88, 110), 1));
                    const bool lengthwise = m_rng.chance(0.7);
                    if (lengthwise)
                        for (double x = parcel.left() + 2; x < parcel.right() - 1; x += 3)
                            p.drawLine(QPointF(x, parcel.top() + 1),
                                       QPointF(x, parcel.bottom() - 1));
                    else
                        for (double y = parcel.top() + 2; y < parcel.bottom() - 1; y += 3)
                            p.drawLine(QPointF(parcel.left() + 1, y),
                                       QPointF(parcel.right() - 1, y));
                }
            }
            v += l;
        }
        if (hedge) {
            p.setPen(Qt::NoPen);
            // A hedge is a row of two-tone bushes along the column's left edge, with about one in
            // five left out.
            for (double v = -r; v < r; v += m_rng.range(3.5, 5.5)) {
                const QPointF at(u + m_rng.range(-0.6, 0.6), v);
                if (!inMask(mask, toWorld.map(at)) || m_rng.chance(0.2))
                    continue;
                const double cr = m_rng.range(1.6, 2.6);
                p.setBrush(withAlpha(t.woodDark, 150));
                p.drawEllipse(at + QPointF(0.8, 0.8), cr, cr);
                p.setBrush(m_rng.chance(0.5) ? t.wood : t.woodLight);
                p.drawEllipse(at, cr, cr);
            }
        }
        u += w;
    }
    p.restore();
}

void MapKit::woods(const QPainterPath& region, double crown) {
    const Terrain& t = m_terrain;
    // Each tree is drawn only if its point is free at this moment. Anything blocked later does not
    // remove it.
    const QImage mask = maskOf(region);
    // The wood grows on its own layer, which is then cut back wherever water,
    // a road or a building already lies, so that none of them is overgrown.
    QImage layer(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(scaled(t.woodDark, 0.8), 1.2));
    p.setBrush(t.woodDark);
    p.drawPath(region);
    p.setPen(Qt::NoPen);
    const QRectF b = region.boundingRect();
    const double step = crown * 1.5;
    int row = 0;
    // The grid is staggered: rows are 0.86 steps apart and odd rows are shifted by half a step. A
    // crown of 3.8 gives a step of 5.7.
    for (double y = b.top(); y < b.bottom() + step; y += step * 0.86, ++row) {
        for (double x = b.left() + (row % 2) * step / 2; x < b.right() + step; x += step) {
            const QPointF at(x + m_rng.range(-1.6, 1.6), y + m_rng.range(-1.6, 1.6));
            if (!inMask(mask, at) || !isFree(at))
                continue;
            const double cr = crown * m_rng.range(0.78, 1.2);
            p.setBrush(withAlpha(scaled(t.woodDark, 0.7), 170));
            // Each tree is a shadow offset to the south-east, then a body, a highlight to the
            // north-west, and on snowy terrain sometimes a snow cap.
            p.drawEllipse(at + QPointF(1.3, 1.5), cr, cr);
            const double pick = m_rng.unit();
            QColor body = pick < 0.45   ? t.wood
                          : pick < 0.75 ? t.woodLight
                                        : mix(t.wood, t.woodDark, 0.5);
            // Stands of older and younger trees give the wood a grain.
            const double stand = m_noise.fbm(at.x() / 60 + 500, at.y() / 60, 3);
            if (t.woodAlt.isValid() &&
                m_noise.value(at.x() / 15 - 300, at.y() / 15) < t.woodAltShare)
                body = scaled(t.woodAlt, m_rng.range(0.9, 1.1));
            body = scaled(body, 0.82 + 0.36 * stand);
            p.setBrush(body);
            p.drawEllipse(at, cr, cr);
            p.setBrush(withAlpha(scaled(body, 1.22), 120));
            p.drawEllipse(at + QPointF(-cr * 0.3, -cr * 0.32), cr * 0.45, cr * 0.45);
            if (t.snowyWoods && m_rng.chance(0.45)) {
                p.setBrush(QColor(244, 247, 250, 200));
                p.drawEllipse(at + QPointF(-cr * 0.2, -cr * 0.25), cr * 0.35, cr * 0.3);
            }
        }
    }
    p.end();
    // The > 127 test matches isFree's < 128, so the same pixels count as blocked. Clearing them
    // also removes the dark base fill there.
    for (int y = 0; y < kHeight; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(layer.scanLine(y));
        const uchar* blocked = m_blocked.constScanLine(y);
        for (int x = 0; x < kWidth; ++x)
            if (blocked[x] > 127)
                line[x] = 0;
    }
    m_painter.drawImage(0, 0, layer);
}

void MapKit::orchard(const QPainterPath& region, double angleDeg) {
    const Terrain& t = m_terrain;
    const QImage mask = maskOf(region);
    QPainter& p = m_painter;
    p.save();
    p.setPen(QPen(scaled(t.fieldGround, 0.8), 1));
    p.setBrush(mix(t.fieldGround, t.woodLight, 0.35));
    p.drawPath(region);
    p.setPen(Qt::NoPen);
    const QRectF b = region.boundingRect();
    const QPointF c = b.center();
    // Orchard trees stand on a 7-unit grid rotated by angleDeg. They are drawn straight onto the
    // map, so the base fill is not cut back by blocked pixels.
    const double r = std::hypot(b.width(), b.height()) / 2;
    QTransform toWorld;
    toWorld.translate(c.x(), c.y());
    toWorld.rotate(angleDeg);
    for (double u = -r; u < r; u += 7)
        for (double v = -r; v < r; v += 7) {
            const QPointF at = toWorld.map(QPointF(u, v));
            if (!inMask(mask, at) || !isFree(at))
                continue;
            p.setBrush(withAlpha(t.woodDark, 140));
            p.drawEllipse(at + QPointF(0.9, 1), 2.5, 2.5);
            p.setBrush(m_rng.chance(0.5) ? t.woodLight : t.wood);
            p.drawEllipse(at, 2.4, 2.4);
        }
    p.restore();
}

void MapKit::marsh(const QPainterPath& region) {
    const Terrain& t = m_terrain;
    const QImage mask = maskOf(region);
    QPainter& p = m_painter;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(mix(t.water, t.fieldGround, 0.55), 150));
    p.drawPath(region);
    const QRectF b = region.boundingRect();
    // The number of tries scales with the bounding box area. A 90 by 60 box gives 60 tries, and
    // only points inside the region are drawn.
    const int count = int(b.width() * b.height() / 90);
    for (int i = 0; i < count; ++i) {
        const QPointF at(m_rng.range(b.left(), b.right()), m_rng.range(b.top(), b.bottom()));
        if (!inMask(mask, at))
            continue;
        // About 55% of marks are short horizontal water dashes. The rest are three-stroke reed
        // tufts.
        if (m_rng.chance(0.55)) {
            p.setPen(QPen(withAlpha(t.waterEdge, 170), 1));
            p.drawLine(at, at + QPointF(m_rng.range(4, 8), 0));
        } else {
            p.setPen(QPen(withAlpha(scaled(t.woodDark, 0.9), 200), 0.9));
            p.drawLine(at, at + QPointF(0, -3.5));
            p.drawLine(at, at + QPointF(-2, -2.8));
            p.drawLine(at, at + QPointF(2, -2.8));
        }
    }
    p.restore();
}

} // namespace assetgen
