#pragma once

#include <QBrush>
#include <QByteArray>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>
#include <vector>

class QPainter;

// A picture kept as a list of filled and outlined paths, so that it can be
// painted at any pixel size and also written out as scalable vector art (SVG)
// that looks the same.
namespace assetgen {

struct Shape {
    QPainterPath path;
    QTransform transform; // from the path's own coordinates to the picture's
    QPen pen = Qt::NoPen;
    QBrush brush = Qt::NoBrush; // a colour or a linear gradient
    bool line = false;          // a two-point path drawn as a line
};

using Shapes = std::vector<Shape>;

void paintShapes(QPainter& p, const Shapes& shapes);

// Where the shapes put paint, their pens included, in picture coordinates.
QRectF boundsOf(const Shapes& shapes);

// The shapes with `view` (picture coordinates) scaled to fill a transparent
// square of `size` pixels, centred.
QImage renderSquare(const Shapes& shapes, const QRectF& view, int size);

// The same as an SVG document of `size` nominal pixels. Numbers are written
// with two decimals, so the text is the same on every machine.
QByteArray svgSquare(const Shapes& shapes, const QRectF& view, int size);

} // namespace assetgen
