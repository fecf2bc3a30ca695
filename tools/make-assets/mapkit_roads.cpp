// Roads, streets, tracks and rail, their network of junctions, bridges.

#include "mapkit.h"
#include "mapkit_paint.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace assetgen {

// pts must hold at least one point. The path is only stored here, with rail false; nothing is
// painted until network() runs.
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
    // Rail is stored with kind Main, so network() later blocks a 10-wide band for it, as it does
    // for a main road.
    m_links.push_back({path, Road::Main, true});
}

// Pass 0 paints a wider casing and pass 1 a narrower fill. network() paints every casing before
// any fill, so fills run unbroken across junctions.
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
        // The track's pass 0 is a translucent pale verge. Pass 1 uses flat caps so each dash keeps
        // its exact 3.2 length.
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
    // Within each pass, minor kinds are painted first, so a main road's casing and fill lie over
    // streets and tracks where they cross.
    const Road order[] = {Road::Track, Road::Street, Road::Secondary, Road::Main};
    for (int pass = 0; pass < 2; ++pass)
        for (Road kind : order)
            for (const Link& l : m_links)
                if (!l.rail && l.kind == kind)
                    drawRoad(l.path, kind, pass);
    // Rail is drawn after every road, so it always lies on top: a dark 4-wide bed, then light
    // 1.8-wide dashes over it that give alternating dark and light segments.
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
    // The painter state is restored before blocking. The blocked band is 4 wide for a track, 8 for
    // a secondary road, and 10 for every other link, rail included.
    p.restore();
    for (const Link& l : m_links) {
        QPainterPathStroker s;
        s.setWidth(l.kind == Road::Track ? 4 : l.kind == Road::Secondary ? 8 : 10);
        s.setCapStyle(Qt::RoundCap);
        block(s.createStroke(l.path));
    }
    // Clearing the links means a later network() call paints only links added after this one.
    m_links.clear();
}

// The deck is drawn centred on `at` and rotated by angleDeg. At each of its four corners, a short
// line splays 3 units outward as a wing. Bridges are painted directly and block nothing.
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

} // namespace assetgen
