// Lettering and the finished picture: place names, water names, key points,
// the title box and the frame.

#include "mapkit.h"
#include "mapkit_paint.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace assetgen {

// Stroke weight grows with size but never falls below 1: size 8 gives 1.28, and size 5 gives 1. An
// invalid ink falls back to the style's ink.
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

// Rotates the painter about `at` and letters at the origin, so the text runs along angleDeg. The
// halo comes from the water colour, brightened by 1.25 at alpha 190.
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

// Draws a white badge of radius 8 ringed in keyInk over a shadow offset by 1.5, puts the tag
// inside it, then adds the name only if it is not empty.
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
    // The tag sits on the white badge, so it has no halo.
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

// Lays the grid, cartouche, north arrow and frame over everything drawn so far, then ends the
// painter. It must be the last drawing call on the kit.
QImage MapKit::finish(Corner titleCorner) {
    QPainter& p = m_painter;
    const Terrain& t = m_terrain;

    // Reference grid: eight columns A-H and eight rows 1-8, for calling out
    // positions while planning.
    p.save();
    p.setPen(QPen(QColor(0, 0, 0, 42), 1));
    // The cells are 83 × 79.125. Rounding and adding 0.5 centres each 1-pixel line on a pixel row
    // or column; for example, the first column line is at x = 83.5.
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
        // Row numbers sit 9 pixels in from the left edge. The 3.25 is half the 6.5 cap height,
        // which centres each digit on its row.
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
    // The box is at least 158 wide: the title width or 118, whichever is larger, plus 40. A
    // 200-pixel title gives 240.
    const double boxW = std::max(textW, 118.0) + 40, boxH = 50;
    const double margin = 20;
    // Left corners place the box 20 from the left edge; right corners place it so its right side
    // ends 20 from the right edge.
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
    // Four 20-pixel segments, alternating dark and light, give an 80-pixel bar; "400 M" is centred
    // under its end.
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
    // The arrow sits 16 pixels inside the box's right edge, with a dark left half and a light
    // right half.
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
    // Ending the painter completes m_image, which is returned as the finished map.
    m_painter.end();
    return m_image;
}

} // namespace assetgen
