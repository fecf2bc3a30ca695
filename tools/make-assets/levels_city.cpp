// Levels in cities and industrial quarters.

#include "levels.h"

#include <cmath>

namespace assetgen {

// The map is built in a fixed order of calls: ground, fields on the land, the sea, moles, town,
// roads and rail, network(), buildings, hand-drawn steps, and labels and key points last.
QImage drawOdessa() {
    Terrain t = coast();
    t.roofs = {QColor(186, 112, 84), QColor(200, 132, 96), QColor(168, 96, 74)};
    t.roofMix = 0.45;
    MapKit m(QStringLiteral("Odessa"), t);
    // The coast starts just above the top edge at y -10 and ends at (680, 500), past the right
    // edge, so the closed sea path below spans the whole east side.
    const Points coastLine = {{446, -10}, {440, 60},  {466, 120}, {452, 170}, {470, 220},
                              {520, 300}, {548, 360}, {590, 420}, {640, 470}, {680, 500}};
    m.ground([&](double x, double y) {
        // Height falls from west to east. Where fbm gives 0.5, the value is 0.4 + 0.25 = 0.65 at x
        // = 0 and 0.4 at x = 664, so the land slopes down towards the sea.
        return 0.4 + 0.5 * (m.fbm(x, y, 170) - 0.5) + 0.25 * (1 - x / 664.0);
    });
    Points sea = coastLine;
    // This extra point beyond the top-right corner closes the coast into a region lying east of
    // the line. Closing it straight from (680, 500) back to (446, -10) would cut across the land
    // instead.
    sea.push_back({700, -20});
    const QPainterPath seaPath = MapKit::smooth(sea, true);
    QPainterPath land;
    // The rectangle runs from -20 to 684 across and -20 to 653 down, 20 units past the 0..664 by
    // 0..633 extent that the ground formula divides by.
    land.addRect(-20, -20, 704, 673);
    // Fields get only the rectangle minus the sea, so no field pattern is laid where the water
    // goes.
    m.fields(land.subtracted(seaPath), 4, 24, 50, 40, 100);
    m.water(seaPath, true);
    // Harbour moles, built out into the sea.
    const QColor quay(200, 192, 176), quayEdge(90, 84, 76);
    // The three moles share one fill and one edge colour. Each is a thin polygon whose points run
    // out along one side and back along the other.
    m.area(
        MapKit::polygon({{470, 212}, {560, 190}, {600, 196}, {600, 206}, {562, 202}, {476, 226}}),
        quay, quayEdge);
    m.area(MapKit::polygon({{492, 262}, {590, 262}, {590, 274}, {498, 276}}), quay, quayEdge);
    m.area(
        MapKit::polygon({{520, 314}, {610, 300}, {640, 260}, {646, 264}, {616, 310}, {528, 328}}),
        quay, quayEdge);
    // The town outline is cut by the sea path, so the street colour and the city blocks that reuse
    // this path stop at the shore.
    const QPainterPath town = MapKit::smooth({{110, 30},
                                              {300, 20},
                                              {430, 40},
                                              {440, 170},
                                              {470, 240},
                                              {520, 330},
                                              {540, 420},
                                              {420, 520},
                                              {260, 540},
                                              {120, 470},
                                              {90, 300}},
                                             true)
                                  .subtracted(seaPath);
    m.area(town, t.street);
    // The green patch and the woods share the centre (455, 120). The woods blob is smaller in both
    // radii (16×34 against 22×40), so the green can show round the trees.
    m.area(m.blob({455, 120}, 22, 40, 0.2), QColor(150, 180, 110));
    m.woods(m.blob({455, 120}, 16, 34, 0.2), 3.2);
    // Avenues follow the grid of the blocks.
    m.road({{-10, 262}, {100, 258}, {250, 240}, {420, 215}, {470, 214}}, Road::Main, false);
    m.road({{205, 643}, {220, 500}, {250, 240}, {282, -10}}, Road::Main, false);
    m.road({{-10, 420}, {120, 412}, {300, 386}, {470, 356}}, Road::Secondary, false);
    m.road({{380, 40}, {400, 180}, {420, 215}}, Road::Street, false);
    m.road({{140, 110}, {430, 70}}, Road::Street, false);
    // The railway ends at (585, 268), on the middle mole, which spans y 262..276.
    m.rail({{-10, 480}, {100, 460}, {200, 440}, {320, 380}, {440, 300}, {500, 270}, {585, 268}});
    // network() is called once, after every road and rail line and before any building.
    m.network();
    m.area(MapKit::polygon({{236, 136}, {292, 128}, {300, 172}, {244, 180}}), QColor(214, 206, 190),
           QColor(150, 140, 120));
    m.bigBuilding(MapKit::polygon({{256, 142}, {282, 139}, {286, 166}, {260, 169}}),
                  QColor(210, 184, 130));
    m.bigBuilding(MapKit::polygon({{300, 360}, {350, 353}, {352, 366}, {302, 373}}),
                  QColor(176, 120, 96));
    // The point passed here is (250, 240), where both main avenues cross.
    m.cityBlocks(town, {250, 240}, -8, 32, 24, 7, 0.02, 0.05);
    // Warehouses stand on the middle mole at x = 500, 516, 532, 548, 564 and 580; the next step,
    // 596, fails x < 585, so there are six.
    for (double x = 500; x < 585; x += 16)
        m.building({x, 252}, 13, 9, 0, true, QColor(150, 110, 90));
    m.building({478, 286}, 26, 12, -30, true, QColor(130, 120, 112));
    m.houses({{-10, 262}, {60, 260}, {100, 258}}, 0.8);
    m.houses({{-10, 420}, {60, 416}, {120, 412}}, 0.8);
    m.houses({{205, 633}, {215, 560}}, 0.8);
    m.hamlet(m.blob({60, 120}, 40, 40), 3);
    m.hamlet(m.blob({420, 590}, 60, 30), 3);
    // The great stair from the town down to the harbour.
    QPainter& p = m.painter();
    p.save();
    // (452, 214) is also where key point D is placed, so the marker sits on the steps.
    p.translate(452, 214);
    p.rotate(-12);
    p.setPen(QPen(QColor(90, 84, 76), 0.8));
    p.setBrush(QColor(236, 230, 214));
    // A 24×12 rectangle centred on the new origin, turned -12 degrees with the painter.
    p.drawRect(QRectF(-12, -6, 24, 12));
    for (double x = -10; x < 12; x += 3)
        p.drawLine(QPointF(x, -6), QPointF(x, 6));
    p.restore();
    // The sea and harbour names go on only after all drawing is done, followed by key points A to
    // F and the town name.
    m.waterLabel({590, 120}, QStringLiteral("BLACK SEA"), 11, 0);
    m.waterLabel({556, 236}, QStringLiteral("HARBOUR"), 7, 0);
    m.keyPoint({548, 268}, QStringLiteral("A"), QStringLiteral("QUAYS"), {0, 22}, Align::Centre);
    m.keyPoint({326, 363}, QStringLiteral("B"), QStringLiteral("STATION"), {0, 22}, Align::Centre);
    m.keyPoint({271, 154}, QStringLiteral("C"), QStringLiteral("OPERA"), {14, 4});
    m.keyPoint({452, 214}, QStringLiteral("D"), QStringLiteral("STEPS"), {-14, -8}, Align::Right);
    m.keyPoint({640, 262}, QStringLiteral("E"), QStringLiteral("LIGHTHOUSE"), {0, -14},
               Align::Right);
    m.keyPoint({100, 258}, QStringLiteral("F"), QStringLiteral("WEST GATE"), {0, -14},
               Align::Centre);
    m.label({170, 70}, QStringLiteral("ODESSA"), 12);
    return m.finish(Corner::BottomRight);
}

QImage drawKonigsPlatz() {
    Terrain t = city();
    t.flatRoof = QColor(150, 146, 142);
    t.roofs = {QColor(120, 116, 112), QColor(140, 110, 96)};
    t.roofMix = 0.25;
    MapKit m(QStringLiteral("KonigsPlatz"), t);
    // The ground has no slope or valley term, only scaled noise centred on 0.5.
    m.ground([&](double x, double y) { return 0.5 + 0.2 * (m.fbm(x, y, 200) - 0.5); });
    QPainterPath all;
    all.addRect(-20, -20, 704, 673);
    const Points spree = {{-10, 150}, {120, 170}, {230, 140}, {330, 90},
                          {420, 110}, {480, 180}, {560, 210}, {674, 200}};
    // The stroker turns the river's centre line into a band 26 wide, 4 wider than the 22 given to
    // river() below. The band is used only to cut the river out of the built area.
    QPainterPathStroker s;
    s.setWidth(26);
    const QPainterPath riverArea = s.createStroke(MapKit::smooth(spree));
    const QPainterPath park = MapKit::polygon({{-20, 330}, {220, 300}, {240, 653}, {-20, 653}});
    const QPainterPath square = MapKit::polygon({{300, 250}, {420, 240}, {430, 350}, {310, 360}});
    // The street colour covers the whole map first; the park, pond, river and square are laid over
    // it.
    m.area(all, t.street);
    m.area(park, QColor(140, 168, 104));
    // Woods fill the park less two holes. The first is a little larger than the pond blob (40×20
    // against 38×18, with the same centre and last argument), so the trees stop short of the
    // water. The second is a clearing at (180, 560).
    m.woods(park.subtracted(m.blob({110, 470}, 40, 20, 0.3)).subtracted(m.blob({180, 560}, 30, 16)),
            4);
    m.water(m.blob({110, 470}, 38, 18, 0.3));
    m.river(spree, 22);
    m.area(square, QColor(204, 198, 186), QColor(120, 116, 110));
    QPainter& p = m.painter();
    p.save();
    p.setPen(QPen(QColor(190, 184, 170), 1));
    p.setBrush(QColor(150, 176, 110));
    // A green oval at (365, 300), about the middle of the square's four corners.
    p.drawEllipse(QPointF(365, 300), 28, 22);
    p.restore();
    m.road({{-10, 300}, {220, 292}, {300, 280}, {674, 250}}, Road::Main, false);
    m.road({{360, 643}, {370, 360}, {360, 240}, {350, 120}, {340, -10}}, Road::Main, false);
    m.road({{230, 653}, {240, 300}, {260, 150}, {250, -10}}, Road::Secondary, false);
    m.road({{430, 350}, {674, 420}}, Road::Secondary, false);
    m.rail({{-10, 60}, {200, 50}, {420, 40}, {674, 30}});
    m.network();
    // The bridges stand where the two northern roads meet the Spree: (346, 100) on the main
    // north–south road and (256, 150) on the secondary one.
    m.bridge({346, 100}, 88, 34, 12);
    m.bridge({256, 150}, 80, 30, 10);
    // The great hall on the square, with a dome.
    const QPainterPath hall = MapKit::polygon({{440, 270}, {520, 262}, {526, 330}, {446, 338}});
    m.bigBuilding(hall, QColor(166, 158, 146));
    p.save();
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(120, 140, 136));
    // The dome is centred at (483, 300), the middle of the hall polygon (x 440..526, y 262..338)
    // and the spot of key point A.
    p.drawEllipse(QPointF(483, 300), 12, 12);
    // With no brush, the radius-7 circle draws as a ring only, over the filled radius-12 dome.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(483, 300), 7, 7);
    p.restore();
    m.bigBuilding(MapKit::polygon({{300, 380}, {350, 376}, {352, 410}, {302, 414}}),
                  QColor(150, 130, 116));
    m.bigBuilding(MapKit::polygon({{420, 150}, {480, 160}, {470, 200}, {416, 190}}),
                  QColor(140, 136, 130));
    // The built land is the whole map less the park, the square and the river band. Blocks and
    // rubble use it, so none land on open ground or water.
    const QPainterPath built = all.subtracted(park).subtracted(square).subtracted(riverArea);
    m.cityBlocks(built, {300, 250}, -3, 40, 30, 8, 0.22, 0.02);
    m.rubble(built, 1600);
    // Craters are limited to the square.
    m.craters(square, 16);
    m.waterLabel({140, 148}, QStringLiteral("SPREE"), 8, 8);
    m.keyPoint({483, 300}, QStringLiteral("A"), QStringLiteral("REICHSTAG"), {0, 48},
               Align::Centre);
    m.keyPoint({326, 395}, QStringLiteral("B"), QStringLiteral("KROLL OPERA"), {-14, 24},
               Align::Left);
    m.keyPoint({346, 100}, QStringLiteral("C"), QStringLiteral("MOLTKE BRIDGE"), {14, -10});
    m.keyPoint({150, 390}, QStringLiteral("D"), QStringLiteral("TIERGARTEN"), {0, 22},
               Align::Centre);
    m.keyPoint({446, 176}, QStringLiteral("E"), QStringLiteral("MINISTRY"), {14, -6});
    m.label({370, 236}, QStringLiteral("KONIGSPLATZ"), 8);
    return m.finish(Corner::BottomRight);
}

QImage drawKrasnyiOktyabr() {
    Terrain t = city();
    t.low = QColor(180, 172, 156);
    t.high = QColor(190, 180, 164);
    t.street = QColor(196, 188, 176);
    t.flatRoof = QColor(140, 130, 122);
    t.water = QColor(96, 130, 156);
    MapKit m(QStringLiteral("Krasnyi Oktyabr"), t);
    // The Volga's west bank runs from above the top edge to below the bottom one.
    const Points bank = {{520, -10}, {540, 120}, {560, 260}, {590, 400}, {620, 520}, {640, 643}};
    m.ground([&](double x, double y) {
        // Where fbm gives 0.5, height rises eastward from 0.5 at x = 0 to 0.6 at x = 664.
        return 0.5 + 0.2 * (m.fbm(x, y, 200) - 0.5) + 0.1 * (x / 664.0);
    });
    Points volga = bank;
    // These two points lie past the lower-right and upper-right corners; they close the bank into
    // the river region east of it.
    volga.push_back({700, 700});
    volga.push_back({700, -20});
    // The straight-edged polygon is kept to cut the settlement's blocks, while the water itself is
    // drawn from a smoothed copy of the same points.
    const QPainterPath river = MapKit::polygon(volga);
    QPainterPath all;
    all.addRect(-20, -20, 704, 673);
    // One ground colour covers the whole map before the water and the works are added.
    m.area(all, QColor(176, 168, 152));
    m.water(MapKit::smooth(volga, true));
    const Points ravine = {{-10, 560}, {80, 540}, {160, 570}, {240, 560}};
    // A narrow stream follows the ravine and ends at x 240; key point E at (160, 566) sits on it.
    m.river(ravine, 2);
    // Works: long halls, chimneys, slag.
    const QPainterPath works = MapKit::polygon({{230, 40}, {520, 30}, {560, 320}, {250, 330}});
    m.area(works, QColor(160, 150, 140), QColor(100, 94, 86));
    // Two tracks about 12 apart cross the map. The third starts on the first track's point (150,
    // 350) and bends north into the works. The fourth starts on the second track's point (260,
    // 356).
    m.rail({{-10, 360}, {150, 350}, {250, 345}, {420, 340}, {560, 340}});
    m.rail({{-10, 372}, {150, 362}, {260, 356}, {430, 352}, {574, 350}});
    m.rail({{150, 350}, {260, 300}, {280, 200}, {270, 60}});
    m.rail({{260, 356}, {330, 330}, {420, 320}});
    m.road({{-10, 420}, {200, 410}, {400, 400}, {580, 396}}, Road::Main, false);
    m.road({{100, -10}, {110, 200}, {120, 420}, {130, 643}}, Road::Secondary, false);
    m.road({{400, 400}, {420, 520}, {440, 643}}, Road::Secondary, false);
    m.network();
    QPainter& p = m.painter();
    // The four halls are 62 apart, at y = 66, 128, 190 and 252. Each is 38 deep at its west end,
    // which leaves a gap of about 24 between neighbours. Their red channel of 122, 128, 134 and
    // 140 tells them apart.
    for (int i = 0; i < 4; ++i) {
        const double y = 66 + i * 62.0;
        const QPainterPath hall =
            MapKit::polygon({{300, y}, {510, y - 4}, {512, y + 34}, {302, y + 38}});
        m.bigBuilding(hall, QColor(122 + i * 6, 112, 106));
        // Saw-tooth roof lights across the hall.
        p.save();
        // The roof lines run from y - 6 to y + 40, past both edges of the hall; clipping to the
        // hall keeps them inside it, and restore() drops the clip.
        p.setClipPath(hall);
        p.setPen(QPen(QColor(70, 64, 60, 170), 1.2));
        for (double x = 306; x < 510; x += 7)
            p.drawLine(QPointF(x, y - 6), QPointF(x + 1, y + 40));
        p.restore();
    }
    // Three chimneys of radius 4 stand along the works' north edge, which runs from (230, 40) to
    // (520, 30).
    for (QPointF c : {QPointF(460, 40), QPointF(480, 40), QPointF(500, 38)}) {
        p.save();
        p.setPen(QPen(QColor(30, 26, 24), 1));
        p.setBrush(QColor(90, 70, 60));
        p.drawEllipse(c, 4, 4);
        p.restore();
    }
    // Rubble and craters are limited to the works polygon.
    m.rubble(works, 900);
    m.craters(works, 40);
    // Workers' settlement, badly damaged.
    const QPainterPath settlement =
        MapKit::polygon({{-20, 400}, {520, 420}, {560, 520}, {560, 660}, {-20, 660}});
    // The first block fill stops at the straight-edged river polygon. The second covers the strip
    // west of the works, from x -20 to 230 and down to y 340.
    m.cityBlocks(settlement.subtracted(river), {0, 440}, 0, 34, 24, 9, 0.35, 0.04);
    m.cityBlocks(MapKit::polygon({{-20, -20}, {230, -20}, {230, 340}, {-20, 340}}), {0, 0}, 0, 34,
                 24, 9, 0.3, 0.03);
    m.rubble(settlement, 800);
    m.waterLabel({610, 180}, QStringLiteral("VOLGA"), 12, 80);
    m.label({400, 50}, QStringLiteral("RED OCTOBER WORKS"), 8);
    m.keyPoint({400, 140}, QStringLiteral("A"), QStringLiteral("STEEL WORKS"), {0, 22},
               Align::Centre);
    m.keyPoint({200, 358}, QStringLiteral("B"), QStringLiteral("RAIL YARD"), {0, -14},
               Align::Centre);
    m.keyPoint({300, 500}, QStringLiteral("C"), QStringLiteral("WORKERS' HOUSES"), {14, 4});
    m.keyPoint({580, 400}, QStringLiteral("D"), QStringLiteral("VOLGA LANDING"), {-14, 22},
               Align::Right);
    m.keyPoint({160, 566}, QStringLiteral("E"), QStringLiteral("RAVINE"), {14, 4});
    return m.finish(Corner::TopLeft);
}

} // namespace assetgen
