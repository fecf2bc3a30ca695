// Water: lakes and seas with their shores, rivers, ice.

#include "mapkit.h"
#include "mapkit_paint.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace assetgen {

void MapKit::water(const QPainterPath& areaPath, bool beach) {
    const Terrain& t = m_terrain;
    QPainter& p = m_painter;
    p.save();
    // The 14-wide shore stroke is centred on the outline, so the fill drawn next covers its inner
    // half, leaving a 7-unit band outside the water.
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
    // One wave is tried per 1400 square units of bounding box; 200 by 140 gives 20 tries. A try is
    // dropped unless both its start and the point 12 units to its right are inside the mask, and
    // dropped tries are not repeated.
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
    // Clipping is turned off so the outline is drawn at its full width, straddling the edge.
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
    // The edge colour is drawn 2.4 wider than the water, leaving a 1.2 rim on each bank. Only
    // rivers wider than 5 get the lighter centre streak, which is 30% of the width.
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
    // The blocked band reaches 3 units beyond each bank.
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
    // One crack per 900 square units of bounding box, plus 3, so even a small patch gets cracks.
    // Each crack takes four random steps of up to 9 on each axis, and the clip keeps it inside the
    // ice.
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

// The river's stroke outline, with round caps and joins, is simplified into one area and handed to
// ice(), so it is filled, cracked and blocked like any ice area.
void MapKit::frozenRiver(const Points& pts, double width) {
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    ice(s.createStroke(smooth(pts)).simplified());
}

} // namespace assetgen
