#include "mapkit.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
double smoothstep(double a, double b, double v) {
    const double t = clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}
QColor mix(const QColor& a, const QColor& b, double t) {
    t = clamp01(t);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
QColor scaled(const QColor& c, double f, int alpha = -1) {
    return QColor(std::clamp(int(std::lround(c.red() * f)), 0, 255),
                  std::clamp(int(std::lround(c.green() * f)), 0, 255),
                  std::clamp(int(std::lround(c.blue() * f)), 0, 255),
                  alpha < 0 ? c.alpha() : alpha);
}
QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// A coverage mask of a path, to test many points quickly.
QImage maskOf(const QPainterPath& path) {
    QImage mask(MapKit::kWidth, MapKit::kHeight, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
    return mask;
}
bool inMask(const QImage& mask, QPointF pt) {
    const int x = int(std::floor(pt.x())), y = int(std::floor(pt.y()));
    if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height())
        return false;
    return mask.constScanLine(y)[x] > 127;
}

QPolygonF rectPolygon(QPointF centre, double along, double depth, double angleDeg) {
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(angleDeg);
    return t.map(QPolygonF(QRectF(-along / 2, -depth / 2, along, depth)));
}

} // namespace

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
    return m_noise.fbm(x / scale, y / scale, octaves);
}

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
    const int ix = std::clamp(int(x), 0, kWidth - 1), iy = std::clamp(int(y), 0, kHeight - 1);
    return m_height.empty() ? 0 : m_height[size_t(iy * kWidth + ix)];
}

void MapKit::ground(const std::function<double(double, double)>& height) {
    m_painter.end();
    m_height.assign(size_t(kWidth * kHeight), 0.f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            m_height[size_t(y * kWidth + x)] = float(height(x + 0.5, y + 0.5));

    const Terrain& t = m_terrain;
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
            c = mix(c, t.dry, smoothstep(0.48, 0.72, moist) * 0.65);
            const double snowNoise = m_noise.value(x / 9.0 + 300, y / 9.0) - 0.5;
            c = mix(c, t.snow, smoothstep(t.snowLine, t.snowLine + 0.05, hv + snowNoise * 0.04));
            const double grain = (m_noise.value(x / 1.7 + 900, y / 1.7 - 900) - 0.5) * 2;
            double shade = 1 + grain * grainAmount;

            const double hx = (h(x + 1, y) - h(x - 1, y)) / 2, hy = (h(x, y + 1) - h(x, y - 1)) / 2;
            const double k = 110;
            double nx = -hx * k, ny = -hy * k, nz = 1;
            const double nn = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= nn, ny /= nn, nz /= nn;
            const double dot = (nx * lx + ny * ly + nz * lz) / lnorm;
            shade *= std::clamp(1 + t.relief * (dot - lz / lnorm) * 1.1, 0.66, 1.28);
            c = scaled(c, shade);

            if (t.contourStep > 0) {
                const double v = hv / t.contourStep;
                const double f = v - std::floor(v);
                const double levelDist = std::min(f, 1 - f) * t.contourStep;
                const double slope = std::max(std::sqrt(hx * hx + hy * hy), 1e-6);
                const double px = levelDist / slope;
                double a = clamp01(1 - px / 0.75) * t.contour.alphaF();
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

QPainterPath MapKit::smooth(const Points& pts, bool closed) {
    QPainterPath path;
    const int n = int(pts.size());
    if (n == 0)
        return path;
    path.moveTo(pts[0]);
    if (n == 1)
        return path;
    auto at = [&](int i) {
        if (closed)
            return pts[size_t(((i % n) + n) % n)];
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

QPainterPath MapKit::polygon(const Points& pts) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
    path.closeSubpath();
    return path;
}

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
    QPainter p(&m_blocked);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(shape);
}

bool MapKit::isFree(QPointF pt) const {
    const int x = int(std::floor(pt.x())), y = int(std::floor(pt.y()));
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
        return false;
    return m_blocked.constScanLine(y)[x] < 128;
}

bool MapKit::isFreeRect(QPointF centre, double along, double depth, double angleDeg) const {
    const QPolygonF poly = rectPolygon(centre, along + 2, depth + 2, angleDeg);
    for (QPointF pt : poly)
        if (!isFree(pt))
            return false;
    return isFree(centre);
}

void MapKit::area(const QPainterPath& region, const QColor& fill, const QColor& edge) {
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
    const double r = std::hypot(b.width(), b.height()) / 2 + maxLength;
    QPainter& p = m_painter;
    p.save();
    p.setClipPath(region);
    p.setPen(Qt::NoPen);
    p.setBrush(t.fieldGround);
    p.drawPath(region);
    QTransform toWorld;
    toWorld.translate(c.x(), c.y());
    toWorld.rotate(angleDeg);
    p.setTransform(toWorld, true);
    for (double u = -r; u < r;) {
        const double w = m_rng.range(minWidth, maxWidth);
        const bool hedge = m_rng.chance(0.35);
        for (double v = -r; v < r;) {
            const double l = m_rng.range(minLength, maxLength);
            const QRectF parcel(u + 1.2, v + 1.2, w - 2.4, l - 2.4);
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
    for (double y = b.top(); y < b.bottom() + step; y += step * 0.86, ++row) {
        for (double x = b.left() + (row % 2) * step / 2; x < b.right() + step; x += step) {
            const QPointF at(x + m_rng.range(-1.6, 1.6), y + m_rng.range(-1.6, 1.6));
            if (!inMask(mask, at) || !isFree(at))
                continue;
            const double cr = crown * m_rng.range(0.78, 1.2);
            p.setBrush(withAlpha(scaled(t.woodDark, 0.7), 170));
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
    const int count = int(b.width() * b.height() / 90);
    for (int i = 0; i < count; ++i) {
        const QPointF at(m_rng.range(b.left(), b.right()), m_rng.range(b.top(), b.bottom()));
        if (!inMask(mask, at))
            continue;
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

void MapKit::water(const QPainterPath& areaPath, bool beach) {
    const Terrain& t = m_terrain;
    QPainter& p = m_painter;
    p.save();
    if (beach) {
        p.setPen(QPen(t.shore, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(areaPath);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(t.water);
    p.drawPath(areaPath);
    // Shallows: a lighter band along the shore, and a darker open water.
    p.setClipPath(areaPath);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(scaled(t.water, 1.12), 150), 22, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.drawPath(areaPath);
    p.setPen(
        QPen(withAlpha(scaled(t.water, 1.06), 120), 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(areaPath);
    const QImage mask = maskOf(areaPath);
    const QRectF b = areaPath.boundingRect();
    const int waves = int(b.width() * b.height() / 1400);
    p.setPen(QPen(withAlpha(scaled(t.water, 1.25), 150), 1, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < waves; ++i) {
        const QPointF at(m_rng.range(b.left(), b.right()), m_rng.range(b.top(), b.bottom()));
        if (!inMask(mask, at) || !inMask(mask, at + QPointF(12, 0)))
            continue;
        QPainterPath wave;
        wave.moveTo(at);
        wave.quadTo(at + QPointF(3, -2.2), at + QPointF(6, 0));
        wave.quadTo(at + QPointF(9, 2.2), at + QPointF(12, 0));
        p.drawPath(wave);
    }
    p.setClipping(false);
    p.setPen(QPen(t.waterEdge, 1.1));
    p.drawPath(areaPath);
    p.restore();
    block(areaPath);
}

void MapKit::river(const Points& pts, double width) {
    const Terrain& t = m_terrain;
    const QPainterPath path = smooth(pts);
    QPainter& p = m_painter;
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(t.waterEdge, width + 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(t.water, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    if (width > 5) {
        p.setPen(QPen(withAlpha(scaled(t.water, 1.18), 90), width * 0.3, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    p.restore();
    QPainterPathStroker s;
    s.setWidth(width + 6);
    s.setCapStyle(Qt::RoundCap);
    block(s.createStroke(path));
}

void MapKit::ice(const QPainterPath& areaPath) {
    QPainter& p = m_painter;
    p.save();
    p.setPen(QPen(QColor(120, 150, 176), 1.2));
    p.setBrush(QColor(212, 228, 238));
    p.drawPath(areaPath);
    p.setClipPath(areaPath);
    const QRectF b = areaPath.boundingRect();
    p.setPen(QPen(QColor(150, 176, 198, 170), 0.8));
    const int cracks = int(b.width() * b.height() / 900) + 3;
    for (int i = 0; i < cracks; ++i) {
        QPointF at(m_rng.range(b.left(), b.right()), m_rng.range(b.top(), b.bottom()));
        QPainterPath crack;
        crack.moveTo(at);
        for (int k = 0; k < 4; ++k) {
            at += QPointF(m_rng.range(-9, 9), m_rng.range(-9, 9));
            crack.lineTo(at);
        }
        p.drawPath(crack);
    }
    p.restore();
    block(areaPath);
}

void MapKit::frozenRiver(const Points& pts, double width) {
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    ice(s.createStroke(smooth(pts)).simplified());
}

void MapKit::road(const Points& pts, Road kind, bool smoothed) {
    QPainterPath path = smoothed ? smooth(pts) : QPainterPath();
    if (!smoothed) {
        path.moveTo(pts.front());
        for (size_t i = 1; i < pts.size(); ++i)
            path.lineTo(pts[i]);
    }
    m_links.push_back({path, kind, false});
}

void MapKit::rail(const Points& pts, bool smoothed) {
    QPainterPath path = smoothed ? smooth(pts) : QPainterPath();
    if (!smoothed) {
        path.moveTo(pts.front());
        for (size_t i = 1; i < pts.size(); ++i)
            path.lineTo(pts[i]);
    }
    m_links.push_back({path, Road::Main, true});
}

void MapKit::drawRoad(const QPainterPath& path, Road kind, int pass) {
    const Terrain& t = m_terrain;
    QPainter& p = m_painter;
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Road::Main:
        if (pass == 0)
            p.setPen(QPen(t.roadCasing, 8.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            p.setPen(QPen(t.road, 5.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        break;
    case Road::Secondary:
        if (pass == 0)
            p.setPen(QPen(t.roadCasing, 5.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            p.setPen(QPen(mix(t.road, Qt::white, 0.45), 3.4, Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
        break;
    case Road::Street:
        if (pass == 0)
            p.setPen(QPen(scaled(t.street, 0.7), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            p.setPen(QPen(t.street, 5.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        break;
    case Road::Track:
        if (pass == 0) {
            p.setPen(QPen(withAlpha(mix(t.fieldGround, Qt::white, 0.25), 170), 4.5, Qt::SolidLine,
                          Qt::RoundCap, Qt::RoundJoin));
            break;
        }
        {
            QPen pen(t.track, 1.7, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
            pen.setDashPattern({3.2, 1.8});
            p.setPen(pen);
        }
        break;
    }
    p.drawPath(path);
}

void MapKit::network() {
    QPainter& p = m_painter;
    p.save();
    const Road order[] = {Road::Track, Road::Street, Road::Secondary, Road::Main};
    for (int pass = 0; pass < 2; ++pass)
        for (Road kind : order)
            for (const Link& l : m_links)
                if (!l.rail && l.kind == kind)
                    drawRoad(l.path, kind, pass);
    for (const Link& l : m_links)
        if (l.rail) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(36, 34, 34), 4, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            p.drawPath(l.path);
            QPen dash(QColor(246, 244, 238), 1.8, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
            dash.setDashPattern({4, 4});
            p.setPen(dash);
            p.drawPath(l.path);
        }
    p.restore();
    for (const Link& l : m_links) {
        QPainterPathStroker s;
        s.setWidth(l.kind == Road::Track ? 4 : l.kind == Road::Secondary ? 8 : 10);
        s.setCapStyle(Qt::RoundCap);
        block(s.createStroke(l.path));
    }
    m_links.clear();
}

void MapKit::bridge(QPointF at, double angleDeg, double length, double width) {
    QPainter& p = m_painter;
    p.save();
    p.translate(at);
    p.rotate(angleDeg);
    p.setPen(QPen(QColor(30, 28, 26), 1.6));
    p.setBrush(QColor(236, 230, 214));
    p.drawRect(QRectF(-length / 2, -width / 2, length, width));
    p.setPen(QPen(QColor(30, 28, 26), 1.6, Qt::SolidLine, Qt::RoundCap));
    for (int s : {-1, 1}) {
        p.drawLine(QPointF(-length / 2 - 3, s * (width / 2 + 3)),
                   QPointF(-length / 2, s * width / 2));
        p.drawLine(QPointF(length / 2 + 3, s * (width / 2 + 3)),
                   QPointF(length / 2, s * width / 2));
    }
    p.restore();
}

void MapKit::building(QPointF centre, double along, double depth, double angleDeg, bool flat,
                      QColor roof) {
    if (!isFreeRect(centre, along, depth, angleDeg))
        return;
    const Terrain& t = m_terrain;
    QPainter& p = m_painter;
    p.save();
    p.translate(centre);
    p.rotate(angleDeg);
    const QRectF r(-along / 2, -depth / 2, along, depth);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // Shadow towards the south-east whatever the building's angle.
    p.drawRect(r.translated(QTransform().rotate(-angleDeg).map(QPointF(1.8, 1.8))));
    if (!roof.isValid())
        roof = flat              ? scaled(t.flatRoof, m_rng.range(0.88, 1.1))
               : t.roofs.empty() ? QColor(170, 80, 60)
                                 : t.roofs[size_t(m_rng.below(int(t.roofs.size())))];
    const QColor edge = scaled(roof, 0.55);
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
        p.setBrush(scaled(roof, northLit ? 1.14 : 0.84));
        p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() / 2));
        p.setBrush(scaled(roof, northLit ? 0.84 : 1.14));
        p.drawRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2));
        p.setPen(QPen(edge, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.drawLine(QPointF(r.left() + 1, 0), QPointF(r.right() - 1, 0));
    }
    p.restore();
    QPainterPath shape;
    shape.addPolygon(rectPolygon(centre, along + 2, depth + 2, angleDeg));
    block(shape);
}

void MapKit::bigBuilding(const QPainterPath& outline, const QColor& roof) {
    QPainter& p = m_painter;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawPath(outline.translated(2.5, 2.5));
    p.setPen(QPen(scaled(roof, 0.5), 1.1));
    p.setBrush(roof);
    p.drawPath(outline);
    p.setClipPath(outline);
    p.setPen(QPen(withAlpha(scaled(roof, 1.2), 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.restore();
    block(outline);
}

void MapKit::houses(const Points& street, double probability, double setback, bool flat,
                    int sides) {
    const QPainterPath path = smooth(street);
    const double length = path.length();
    for (int side = 0; side < sides; ++side) {
        const double sign = side == 0 ? 1 : -1;
        double s = m_rng.range(2, 10);
        while (s < length - 4) {
            const double along = m_rng.range(7, 13), depth = m_rng.range(6, 9.5);
            const double pct = path.percentAtLength(s);
            const QPointF at = path.pointAtPercent(pct);
            const double a = path.angleAtPercent(pct) * kPi / 180;
            const QPointF normal(std::sin(a), std::cos(a));
            if (m_rng.chance(probability)) {
                const double off = setback + depth / 2 + m_rng.range(0, 2.5);
                building(at + normal * sign * off, along, depth, -a * 180 / kPi, flat);
                if (m_rng.chance(0.35))
                    building(at + normal * sign * (off + depth / 2 + 7) +
                                 QPointF(std::cos(a), -std::sin(a)) * m_rng.range(-3, 3),
                             m_rng.range(4, 7), m_rng.range(4, 6), -a * 180 / kPi, flat);
            }
            s += along + m_rng.range(2, 6);
        }
    }
}

void MapKit::hamlet(const QPainterPath& region, int count) {
    const QImage mask = maskOf(region);
    const QRectF b = region.boundingRect();
    for (int i = 0, tries = 0; i < count && tries < count * 30; ++tries) {
        const QPointF at(m_rng.range(b.left(), b.right()), m_rng.range(b.top(), b.bottom()));
        if (!inMask(mask, at) || !isFree(at))
            continue;
        const double angle = m_rng.range(-30, 30);
        building(at, m_rng.range(9, 14), m_rng.range(6, 9), angle);
        building(at + QTransform().rotate(angle).map(QPointF(m_rng.range(-3, 3), 11)),
                 m_rng.range(7, 12), m_rng.range(5, 7), angle);
        if (m_rng.chance(0.5))
            building(at + QTransform().rotate(angle).map(QPointF(12, m_rng.range(0, 6))),
                     m_rng.range(5, 7), m_rng.range(7, 10), angle);
        ++i;
    }
}

void MapKit::cityBlocks(const QPainterPath& areaPath, QPointF origin, double angleDeg,
                        double blockW, double blockH, double street, double ruin, double park) {
    const Terrain& t = m_terrain;
    const QImage mask = maskOf(areaPath);
    QPainter& p = m_painter;
    QTransform toWorld;
    toWorld.translate(origin.x(), origin.y());
    toWorld.rotate(angleDeg);
    const double pitchU = blockW + street, pitchV = blockH + street;
    const int reach = int(std::hypot(kWidth, kHeight) / std::min(pitchU, pitchV)) + 2;
    for (int j = -reach; j <= reach; ++j)
        for (int i = -reach; i <= reach; ++i) {
            const QRectF local(i * pitchU, j * pitchV, blockW, blockH);
            const QPointF centre = toWorld.map(local.center());
            if (centre.x() < -blockW || centre.y() < -blockH || centre.x() > kWidth + blockW ||
                centre.y() > kHeight + blockH)
                continue;
            const QPolygonF poly = toWorld.map(QPolygonF(local));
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
            const Side sides[4] = {
                {local.topLeft(), {1, 0}, {0, 1}, local.width()},
                {local.topRight(), {0, 1}, {-1, 0}, local.height()},
                {local.bottomRight(), {-1, 0}, {0, -1}, local.width()},
                {local.bottomLeft(), {0, -1}, {1, 0}, local.height()},
            };
            for (const Side& sd : sides) {
                double s = 0;
                while (s < sd.length - 2) {
                    const double len = std::min(m_rng.range(7, 17), sd.length - s);
                    const QPointF a = sd.start + sd.dir * s;
                    const QPointF b = a + sd.dir * len + sd.inward * depth;
                    const QRectF seg = QRectF(a, b).normalized().adjusted(0.5, 0.5, -0.5, -0.5);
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
            QPainterPath shape;
            shape.addPolygon(poly);
            block(shape);
        }
}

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

void MapKit::trench(const Points& pts) {
    const QPainterPath path = smooth(pts);
    const double length = path.length();
    QPainterPath zig;
    int k = 0;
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
    for (double y = -width / 2 + 3; y <= width / 2 - 3; y += 3) {
        p.drawLine(QPointF(3, y), QPointF(10, y));
        p.drawLine(QPointF(len - 10, y), QPointF(len - 3, y));
    }
    p.restore();
    QPainterPath shape;
    shape.addPolygon(QTransform().translate(a.x(), a.y()).rotate(-line.angle()).map(QPolygonF(r)));
    block(shape);
}

void MapKit::label(QPointF at, const QString& text, double size, Align align, bool italic,
                   QColor ink) {
    Lettering style;
    style.capHeight = size;
    style.weight = std::max(1.0, size * 0.16);
    style.tracking = 0.2;
    style.slant = italic ? 0.2 : 0;
    drawLettering(m_painter, text, at, style, ink.isValid() ? ink : m_terrain.ink, m_terrain.halo,
                  1.7, align);
}

void MapKit::waterLabel(QPointF at, const QString& text, double size, double angleDeg) {
    m_painter.save();
    m_painter.translate(at);
    m_painter.rotate(angleDeg);
    Lettering style;
    style.capHeight = size;
    style.weight = std::max(1.0, size * 0.14);
    style.tracking = 0.35;
    style.slant = 0.22;
    drawLettering(m_painter, text, QPointF(0, 0), style, m_terrain.waterInk,
                  withAlpha(scaled(m_terrain.water, 1.25), 190), 1.4, Align::Centre);
    m_painter.restore();
}

void MapKit::keyPoint(QPointF at, const QString& tag, const QString& name, QPointF labelOffset,
                      Align align) {
    QPainter& p = m_painter;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawEllipse(at + QPointF(1.5, 1.5), 8.5, 8.5);
    p.setPen(QPen(m_terrain.keyInk, 2));
    p.setBrush(QColor(255, 252, 244));
    p.drawEllipse(at, 8, 8);
    p.restore();
    Lettering tagStyle;
    tagStyle.capHeight = 8;
    tagStyle.weight = 1.8;
    drawLettering(p, tag, at + QPointF(0, 4), tagStyle, m_terrain.keyInk, Qt::transparent, 0,
                  Align::Centre);
    if (!name.isEmpty()) {
        Lettering nameStyle;
        nameStyle.capHeight = 7.5;
        nameStyle.weight = 1.55;
        nameStyle.tracking = 0.18;
        drawLettering(p, name, at + labelOffset, nameStyle, m_terrain.keyInk, m_terrain.halo, 1.9,
                      align);
    }
}

QImage MapKit::finish(Corner titleCorner) {
    QPainter& p = m_painter;
    const Terrain& t = m_terrain;

    // Reference grid: eight columns A-H and eight rows 1-8, for calling out
    // positions while planning.
    p.save();
    p.setPen(QPen(QColor(0, 0, 0, 42), 1));
    const double cellW = kWidth / 8.0, cellH = kHeight / 8.0;
    for (int i = 1; i < 8; ++i) {
        p.drawLine(QPointF(std::round(i * cellW) + 0.5, 0),
                   QPointF(std::round(i * cellW) + 0.5, kHeight));
        p.drawLine(QPointF(0, std::round(i * cellH) + 0.5),
                   QPointF(kWidth, std::round(i * cellH) + 0.5));
    }
    p.restore();
    Lettering gridStyle;
    gridStyle.capHeight = 6.5;
    gridStyle.weight = 1.3;
    const QColor gridInk(40, 36, 34, 200), gridHalo = withAlpha(t.halo, 150);
    for (int i = 0; i < 8; ++i) {
        const QString letter(QChar(u'A' + i));
        drawLettering(p, letter, QPointF((i + 0.5) * cellW, 12), gridStyle, gridInk, gridHalo, 1.5,
                      Align::Centre);
        drawLettering(p, QString::number(i + 1), QPointF(9, (i + 0.5) * cellH + 3.25), gridStyle,
                      gridInk, gridHalo, 1.5, Align::Centre);
    }

    // Title cartouche with the level's name, a north arrow and a scale bar.
    Lettering titleStyle;
    titleStyle.capHeight = 15;
    titleStyle.weight = 2.5;
    titleStyle.tracking = 0.16;
    const QString title = m_name.toUpper();
    const double textW = letterWidth(title, titleStyle);
    const double boxW = std::max(textW, 118.0) + 40, boxH = 50;
    const double margin = 20;
    const double bx = (titleCorner == Corner::TopLeft || titleCorner == Corner::BottomLeft)
                          ? margin
                          : kWidth - margin - boxW;
    const double by = (titleCorner == Corner::TopLeft || titleCorner == Corner::TopRight)
                          ? margin
                          : kHeight - margin - boxH;
    const QRectF box(bx, by, boxW, boxH);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRect(box.translated(3, 3));
    p.setBrush(QColor(248, 243, 228, 235));
    p.setPen(QPen(QColor(40, 34, 30), 1.6));
    p.drawRect(box);
    p.setPen(QPen(QColor(40, 34, 30), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(box.adjusted(3, 3, -3, -3));
    p.restore();
    drawLettering(p, title, QPointF(bx + 12, by + 24), titleStyle, QColor(44, 30, 24),
                  Qt::transparent, 0);
    // Scale bar: four 20-pixel segments, 400 m.
    p.save();
    const double sx = bx + 12, sy = by + 33;
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(40, 34, 30), 0.8));
        p.setBrush(i % 2 ? QColor(248, 243, 228) : QColor(40, 34, 30));
        p.drawRect(QRectF(sx + i * 20, sy, 20, 4));
    }
    p.restore();
    Lettering small;
    small.capHeight = 5.5;
    small.weight = 1.0;
    small.tracking = 0.15;
    drawLettering(p, QStringLiteral("0"), QPointF(sx, sy + 12), small, QColor(40, 34, 30),
                  Qt::transparent, 0, Align::Centre);
    drawLettering(p, QStringLiteral("400 M"), QPointF(sx + 80, sy + 12), small, QColor(40, 34, 30),
                  Qt::transparent, 0, Align::Centre);
    // North arrow at the cartouche's right end.
    p.save();
    const QPointF n(bx + boxW - 16, by + 30);
    QPolygonF left, right;
    left << n + QPointF(0, -17) << n + QPointF(-5.5, 4) << n + QPointF(0, 0);
    right << n + QPointF(0, -17) << n + QPointF(5.5, 4) << n + QPointF(0, 0);
    p.setPen(QPen(QColor(40, 34, 30), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(40, 34, 30));
    p.drawPolygon(left);
    p.setBrush(QColor(248, 243, 228));
    p.drawPolygon(right);
    p.restore();
    Lettering north;
    north.capHeight = 6.5;
    north.weight = 1.3;
    drawLettering(p, QStringLiteral("N"), n + QPointF(0, 14), north, QColor(40, 34, 30),
                  Qt::transparent, 0, Align::Centre);

    // Neat line.
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 28, 26), 2));
    p.drawRect(QRectF(1, 1, kWidth - 2, kHeight - 2));
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawRect(QRectF(2.5, 2.5, kWidth - 5, kHeight - 5));
    p.restore();
    m_painter.end();
    return m_image;
}

} // namespace assetgen
