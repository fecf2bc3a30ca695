// Levels under snow.

#include "levels.h"

#include <cmath>

namespace assetgen {

namespace {

double bump(double x, double y, QPointF c, double r) {
    const double dx = x - c.x(), dy = y - c.y();
    return std::exp(-(dx * dx + dy * dy) / (r * r));
}

} // namespace

// Every random choice on this map comes from the kit's generators, which are seeded from the name
// "Basovka". Each blob, fields or woods call takes the next values in turn, so reordering, adding
// or removing a call changes everything drawn after it, but reruns give the same picture.
QImage drawBasovka() {
    MapKit m(QStringLiteral("Basovka"), winter());
    const Points stream = {{-10, 380}, {100, 360}, {200, 390}, {300, 360},
                           {380, 300}, {470, 280}, {560, 300}, {674, 250}};
    // ground overwrites every pixel, so it has to come before anything else is drawn.
    m.ground([&](double x, double y) {
        const double d = MapKit::distanceTo(stream, {x, y});
        // The height is a base of 0.5, plus half of the fbm value centred on 0.5, minus a trough
        // along the stream. At 50 units from the stream the trough is 0.25·e^-1 ≈ 0.09 deep. At
        // 150 units it has all but vanished.
        return 0.5 + 0.5 * (m.fbm(x, y, 180) - 0.5) - 0.25 * std::exp(-d * d / 2500.0);
    });
    QPainterPath all;
    // This rectangle reaches 20 units past the origin and past the far coordinates the roads use,
    // so the parcels run off every edge. fields does nothing if the terrain has no crop colours.
    all.addRect(-20, -20, 704, 673);
    m.fields(all, 6, 40, 80, 60, 150);
    // Nothing has been blocked yet, so these woods are not cut back by the river and roads drawn
    // after them.
    m.woods(m.blob({120, 120}, 90, 60, 0.35), 3.8);
    m.woods(m.blob({560, 500}, 80, 70, 0.35), 3.8);
    m.woods(m.blob({560, 80}, 50, 30, 0.3), 3.8);
    // The river uses the same points as the trough in the height function, so the ice lies in the
    // valley.
    m.frozenRiver(stream, 9);
    m.ice(m.blob({300, 330}, 30, 16, 0.2, -20));
    // This road and the north–south road share the vertex (340,250), and the two tracks start at
    // vertices of these roads, (240,280) and (460,220), so the lines meet exactly.
    m.road({{-10, 300}, {120, 290}, {240, 280}, {340, 250}, {460, 220}, {560, 200}, {674, 190}},
           Road::Secondary);
    m.road({{340, -10}, {340, 120}, {340, 250}, {350, 400}, {330, 520}, {320, 643}},
           Road::Secondary);
    m.road({{240, 280}, {200, 420}, {160, 643}}, Road::Track);
    m.road({{460, 220}, {520, 350}, {600, 420}}, Road::Track);
    m.network();
    // The bridge sits where the north–south road crosses the stream, between its vertices
    // (340,250) and (350,400).
    m.bridge({345, 323}, 88, 22, 8);
    // The house positions are vertices of the two secondary roads, so the village strings along
    // them.
    m.houses({{100, 292}, {240, 280}, {340, 250}, {460, 220}}, 0.85);
    m.houses({{340, 120}, {340, 250}, {348, 380}, {334, 480}}, 0.8);
    for (int i = 0; i < 3; ++i)
        m.building({420 + i * 20.0, 130}, 44, 12, 90, false, QColor(200, 196, 190));
    // The church is a cross-shaped outline: a body 22 by 24 with an 8 by 8 arm on its east side.
    // Key point B lies inside it.
    m.bigBuilding(MapKit::polygon({{300, 212},
                                   {322, 212},
                                   {322, 220},
                                   {330, 220},
                                   {330, 228},
                                   {322, 228},
                                   {322, 236},
                                   {300, 236}}),
                  QColor(180, 190, 200));
    QPainter& p = m.painter();
    // The windmill is drawn by hand as two crossed sails and a hub centred on (200,200).
    // save/restore undoes the translation, pen and brush, so later kit calls are unaffected.
    p.save();
    p.translate(200, 200);
    p.setPen(QPen(QColor(50, 40, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-10, -10), QPointF(10, 10));
    p.drawLine(QPointF(-10, 10), QPointF(10, -10));
    p.setBrush(QColor(150, 110, 80));
    p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
    p.restore();
    m.label({410, 300}, QStringLiteral("BASOVKA"), 12);
    m.keyPoint({440, 110}, QStringLiteral("A"), QStringLiteral("KOLKHOZ"), {14, 4});
    m.keyPoint({315, 224}, QStringLiteral("B"), QStringLiteral("CHURCH"), {-14, 4}, Align::Right);
    m.keyPoint({300, 340}, QStringLiteral("C"), QStringLiteral("FROZEN POND"), {-14, 14},
               Align::Right);
    m.keyPoint({200, 200}, QStringLiteral("D"), QStringLiteral("WINDMILL"), {14, 4});
    m.keyPoint({560, 300}, QStringLiteral("E"), QStringLiteral("BALKA"), {0, 22}, Align::Centre);
    return m.finish(Corner::BottomLeft);
}

// This map copies the winter terrain and darkens the low ground. Its relief of 0.9 scales how
// strongly ground shades the slopes.
QImage drawHedgehog() {
    Terrain t = winter();
    t.low = QColor(226, 228, 230);
    t.dry = QColor(212, 208, 200);
    t.relief = 0.9;
    MapKit m(QStringLiteral("Hedgehog"), t);
    m.ground([&](double x, double y) {
        // The hill is a Gaussian of height 0.55 at (340,300). It still adds 0.55·e^-1 ≈ 0.2 at 150
        // units from the top.
        return 0.35 + 0.4 * (m.fbm(x, y, 170) - 0.5) + 0.55 * bump(x, y, {340, 300}, 150);
    });
    m.woods(m.blob({100, 520}, 110, 80, 0.35), 3.8);
    m.woods(m.blob({590, 110}, 80, 90, 0.35), 3.8);
    m.woods(m.blob({80, 90}, 60, 40, 0.3), 3.8);
    m.road({{-10, 400}, {150, 380}, {260, 340}, {340, 300}, {450, 260}, {560, 240}, {674, 230}},
           Road::Secondary);
    m.road({{340, 300}, {360, 450}, {400, 643}}, Road::Track);
    m.road({{340, 300}, {300, 160}, {260, -10}}, Road::Track);
    m.network();
    // Rings of trenches round the hill, strongpoints on the crest.
    for (double r : {70.0, 130.0}) {
        Points ring;
        // There are 41 points because i = 0 and i = 40 are both at angle 0, which closes the ring.
        // For r = 70 the ellipse has half-axes of 77 by 63.
        for (int i = 0; i <= 40; ++i) {
            const double a = 2 * 3.14159265 * i / 40;
            ring.emplace_back(340 + std::cos(a) * r * 1.1, 300 + std::sin(a) * r * 0.9);
        }
        m.trench(ring);
    }
    m.tankDitch({{120, 160}, {200, 120}, {320, 110}, {460, 130}, {540, 190}});
    m.tankDitch({{560, 420}, {460, 500}, {330, 520}, {200, 470}});
    for (QPointF b : {QPointF(340, 240), QPointF(300, 300), QPointF(380, 310), QPointF(340, 355),
                      QPointF(200, 260), QPointF(480, 320), QPointF(330, 180), QPointF(360, 420)})
        m.bunker(b);
    // Minefields: fenced areas with mine symbols.
    QPainter& p = m.painter();
    // Each minefield is a dashed fence over a faint red fill, with mines on a 12-unit grid
    // starting 6 units in. The 90 by 40 field gets 7 columns by 3 rows, so 21 mines.
    for (QRectF field : {QRectF(420, 400, 90, 40), QRectF(150, 320, 50, 80)}) {
        // save/restore keeps the fence pen and fill from leaking into the kit's later drawing.
        p.save();
        QPen fence(QColor(120, 40, 30), 1.2, Qt::DashLine);
        p.setPen(fence);
        p.setBrush(QColor(180, 60, 40, 30));
        p.drawRect(field);
        p.setPen(QPen(QColor(120, 40, 30), 1));
        for (double x = field.left() + 6; x < field.right(); x += 12)
            for (double y = field.top() + 6; y < field.bottom(); y += 12) {
                p.drawEllipse(QPointF(x, y), 2, 2);
            }
        p.restore();
    }
    m.craters(m.blob({340, 300}, 200, 180, 0.2), 90);
    m.houses({{-10, 400}, {80, 390}, {150, 380}}, 0.8);
    m.rubble(m.blob({90, 390}, 50, 20), 200);
    m.label({340, 268}, QStringLiteral("HILL 146"), 9);
    m.label({460, 428}, QStringLiteral("MINES"), 7, Align::Centre, false, QColor(120, 40, 30));
    m.label({175, 316}, QStringLiteral("MINES"), 7, Align::Centre, false, QColor(120, 40, 30));
    m.keyPoint({340, 300}, QStringLiteral("A"), QStringLiteral("HEDGEHOG"), {0, 22}, Align::Centre);
    m.keyPoint({480, 320}, QStringLiteral("B"), QStringLiteral("BUNKER LINE"), {14, 4});
    m.keyPoint({320, 110}, QStringLiteral("C"), QStringLiteral("TANK DITCH"), {0, -14},
               Align::Centre);
    m.keyPoint({90, 390}, QStringLiteral("D"), QStringLiteral("RUINED VILLAGE"), {-2, 22},
               Align::Left);
    m.keyPoint({530, 170}, QStringLiteral("E"), QStringLiteral("WOOD EDGE"), {-14, 4},
               Align::Right);
    return m.finish(Corner::BottomRight);
}

// This map uses a colder low colour and a brighter high colour than the winter default.
QImage drawStalingradKessel() {
    Terrain t = winter();
    t.low = QColor(222, 226, 232);
    t.high = QColor(242, 244, 248);
    MapKit m(QStringLiteral("StalingradKessel"), t);
    // Each gully polyline is used twice: once to carve the ground and once as a stream line.
    const std::vector<Points> balkas = {
        {{-10, 160}, {80, 190}, {160, 170}, {250, 210}, {300, 260}},
        {{674, 420}, {580, 400}, {500, 440}, {420, 430}, {380, 480}, {340, 560}},
        {{120, 643}, {150, 560}, {200, 520}, {230, 470}},
    };
    m.ground([&](double x, double y) {
        // Each gully lowers the height by up to 0.16. At d ≈ 37 the cut is about 0.16·e^-1 ≈ 0.06,
        // and where gullies come close their cuts add up.
        double h = 0.55 + 0.35 * (m.fbm(x, y, 240) - 0.5);
        for (const Points& b : balkas) {
            const double d = MapKit::distanceTo(b, {x, y});
            h -= 0.16 * std::exp(-d * d / 1400.0);
        }
        return h;
    });
    for (const Points& b : balkas) {
        // The streams follow the same points as the carved troughs, so they run along the gully
        // floors.
        m.river(b, 1.4);
    }
    m.woods(m.blob({380, 470}, 24, 10, 0.3), 3.2);
    m.woods(m.blob({160, 190}, 30, 8, 0.3, 10), 3.2);
    m.runway({380, 150}, {600, 110}, 16);
    m.road({{-10, 320}, {150, 310}, {300, 300}, {420, 280}, {540, 300}, {674, 290}},
           Road::Secondary);
    // This track ends at (380,150), the first end of the runway, and so links it to the main road.
    m.road({{300, 300}, {330, 200}, {380, 150}}, Road::Track);
    m.road({{420, 280}, {440, 400}, {470, 643}}, Road::Track);
    m.road({{150, 310}, {120, 450}, {60, 643}}, Road::Track);
    m.rail({{-10, 380}, {120, 370}, {240, 360}, {360, 350}, {500, 340}, {674, 330}});
    m.network();
    for (int i = 0; i < 5; ++i)
        m.building({420 + i * 14.0, 190}, 20, 10, 0, true, QColor(190, 190, 186));
    m.building({250, 350}, 24, 9, 0, true, QColor(170, 160, 150));
    m.hamlet(m.blob({560, 520}, 40, 30), 3);
    // The hamlet and the rubble share the centre (110,470), so this settlement reads as ruined.
    m.hamlet(m.blob({110, 470}, 40, 26), 3);
    m.rubble(m.blob({110, 470}, 50, 34), 200);
    // The front line along the gully's lip, with dugouts behind it.
    m.trench({{40, 230}, {120, 240}, {200, 226}, {270, 260}});
    m.trench({{380, 520}, {440, 470}, {520, 470}, {600, 450}});
    for (QPointF d : {QPointF(90, 262), QPointF(170, 254), QPointF(460, 500), QPointF(560, 480)})
        m.bunker(d, 6);
    m.woods(m.blob({620, 40}, 40, 14, 0.3), 3.2);
    m.rubble(m.blob({560, 520}, 50, 40), 260);
    // Abandoned vehicles along the road, dark against the snow.
    QPainter& p = m.painter();
    for (int i = 0; i < 9; ++i) {
        // The wrecks are placed by formula rather than with the generator, so they don't shift the
        // random sequence. For example, i = 0, 1, 2, 3 give x = 40, 79, 118, 142, and y alternates
        // between 324 and 330, just south of the road.
        const double x = 40 + i * 34.0 + (i % 3) * 5, y = 324 + (i % 2) * 6;
        p.save();
        p.translate(x, y);
        // (i·37) % 50 − 25 gives tilts between −25° and 24°. For example, i = 1 gives 12° and i =
        // 2 gives −1°.
        p.rotate((i * 37) % 50 - 25);
        p.setPen(QPen(QColor(30, 30, 30), 0.8));
        p.setBrush(QColor(70, 74, 66));
        p.drawRect(QRectF(-4, -2.5, 8, 5));
        p.restore();
    }
    // Craters are scattered over the rectangle around the airfield and depot.
    m.craters(MapKit::polygon({{300, 60}, {660, 60}, {660, 260}, {300, 260}}), 70);
    m.label({220, 140}, QStringLiteral("BALKA"), 7, Align::Centre, true);
    m.label({400, 600}, QStringLiteral("HILL 137"), 7);
    m.label({490, 86}, QStringLiteral("PITOMNIK"), 11);
    m.keyPoint({490, 130}, QStringLiteral("A"), QStringLiteral("AIRFIELD"), {0, 24}, Align::Centre);
    m.keyPoint({250, 362}, QStringLiteral("B"), QStringLiteral("RAIL HALT"), {0, 22},
               Align::Centre);
    m.keyPoint({300, 260}, QStringLiteral("C"), QStringLiteral("GULLY HEAD"), {-14, -6},
               Align::Right);
    m.keyPoint({450, 190}, QStringLiteral("D"), QStringLiteral("DEPOT"), {-18, 4}, Align::Right);
    m.keyPoint({560, 520}, QStringLiteral("E"), QStringLiteral("RUINED FARM"), {0, 22},
               Align::Centre);
    return m.finish(Corner::BottomLeft);
}

} // namespace assetgen
