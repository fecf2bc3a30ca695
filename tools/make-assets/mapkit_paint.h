/*
 * Colour and geometry helpers that the map painting code shares. mix blends two colours channel by
 * channel in floating point, including alpha, while scaled multiplies the 0–255 colour channels
 * and clamps them. maskOf draws a path once into a greyscale image the size of the board, so that
 * inMask can test a point by reading one pixel rather than asking the path.
 */
#pragma once

// Small painting helpers shared by the parts of the map kit.

#include "mapkit.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace assetgen {

inline constexpr double kPi = 3.14159265358979323846;

inline double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
inline double smoothstep(double a, double b, double v) {
    // The input is clamped before the cubic, so values outside [a, b] give exactly 0 or 1; for
    // a=0, b=10, v=5, t=0.5 and the result is 0.5.
    const double t = clamp01((v - a) / (b - a));
    return t * t * (3 - 2 * t);
}
inline QColor mix(const QColor& a, const QColor& b, double t) {
    t = clamp01(t);
    // Because t is clamped, any t outside [0, 1] returns an endpoint colour; mix(road, white,
    // 0.45) moves each channel 45% of the way to white.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
inline QColor scaled(const QColor& c, double f, int alpha = -1) {
    // Each channel is rounded and clamped, so brightening saturates: red 200 * 1.12 gives 224, but
    // 240 * 1.12 = 268.8 gives 255. An alpha below zero keeps the colour's own alpha.
    return QColor(std::clamp(int(std::lround(c.red() * f)), 0, 255),
                  std::clamp(int(std::lround(c.green() * f)), 0, 255),
                  std::clamp(int(std::lround(c.blue() * f)), 0, 255),
                  alpha < 0 ? c.alpha() : alpha);
}
inline QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// A coverage mask of a path, to test many points quickly.
inline QImage maskOf(const QPainterPath& path) {
    // The mask covers only the board, so any point off the board reads as uncovered.
    QImage mask(MapKit::kWidth, MapKit::kHeight, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
    return mask;
}
inline bool inMask(const QImage& mask, QPointF pt) {
    // floor is used rather than truncation, so -0.5 becomes pixel -1 and is rejected instead of
    // landing on pixel 0.
    const int x = int(std::floor(pt.x())), y = int(std::floor(pt.y()));
    if (x < 0 || y < 0 || x >= mask.width() || y >= mask.height())
        return false;
    return mask.constScanLine(y)[x] > 127;
}

// The rectangle is built centred on the origin and rotated by angleDeg before it is moved to
// centre, so it turns about its own middle. The result is the rectangle's closed outline as a
// polygon.
inline QPolygonF rectPolygon(QPointF centre, double along, double depth, double angleDeg) {
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(angleDeg);
    return t.map(QPolygonF(QRectF(-along / 2, -depth / 2, along, depth)));
}

} // namespace assetgen
