// Levels in the forests.

#include "levels.h"

#include <cmath>

namespace assetgen {

QImage drawBarashka() {
    Terrain t = forest();
    t.woodAlt = QColor(40, 80, 52); // spruce among the birches
    t.woodAltShare = 0.35;
    MapKit m(QStringLiteral("Barashka"), t);
    const Points stream = {{-10, 100}, {80, 140},  {150, 220}, {230, 280}, {300, 300},
                           {380, 360}, {430, 450}, {520, 520}, {674, 560}};
    // The stream cuts a valley. The dip is 0.2 on the line and 0.2/e ≈ 0.074 at d ≈ 45, where d² =
    // 2000.
    m.ground([&](double x, double y) {
        const double d = MapKit::distanceTo(stream, {x, y});
        return 0.5 + 0.5 * (m.fbm(x, y, 160) - 0.5) - 0.2 * std::exp(-d * d / 2000.0);
    });
    QPainterPath forestArea;
    forestArea.addRect(-20, -20, 704, 673);
    // The first clearing is centred on (300, 280), the village point that both tracks and key
    // point A use.
    const QPainterPath clearing1 = m.blob({300, 280}, 120, 90, 0.3);
    const QPainterPath clearing2 = m.blob({540, 150}, 60, 50, 0.35);
    const QPainterPath clearing3 = m.blob({150, 520}, 60, 40, 0.35);
    // Two clearings get fields and the third a plain meadow colour; the woods later fill
    // everything outside all three.
    m.fields(clearing1, 20, 20, 36, 30, 70);
    m.fields(clearing2, -10, 20, 36, 30, 70);
    m.area(clearing3, QColor(150, 170, 100));
    m.river(stream, 4);
    // The pond is centred on the stream's own point (380, 360), which key point B also marks.
    m.water(m.blob({380, 360}, 30, 18, 0.2, 30));
    m.road({{-10, 300},
            {120, 310},
            {230, 300},
            {300, 280},
            {400, 250},
            {500, 180},
            {540, 150},
            {674, 120}},
           Road::Track);
    m.road({{300, -10}, {290, 120}, {300, 280}, {310, 400}, {280, 520}, {300, 643}}, Road::Track);
    m.road({{150, 520}, {220, 500}, {290, 500}}, Road::Track);
    m.road({{230, 300}, {320, 300}}, Road::Street);
    m.network();
    // The woods come after the roads and network() in the call order, and cover the whole map less
    // the three clearings.
    m.woods(forestArea.subtracted(clearing1).subtracted(clearing2).subtracted(clearing3));
    // The bridge sits where the village street from (230, 300) meets the stream between (230, 280)
    // and (300, 300).
    m.bridge({244, 288}, 90, 14, 6);
    m.houses({{200, 306}, {230, 300}, {300, 280}, {380, 258}}, 0.9, 5);
    m.houses({{296, 200}, {300, 280}, {306, 360}}, 0.9, 5);
    m.building({415, 380}, 20, 12, 30, false, QColor(130, 96, 70));
    m.building({150, 520}, 14, 9, 10, false, QColor(130, 96, 70));
    // Timber stacks stand at x = 530, 542, 554 and 566, inside the second clearing, which is
    // centred on (540, 150).
    for (int i = 0; i < 4; ++i)
        m.building({530 + i * 12.0, 140}, 8, 26, 0, false, QColor(150, 126, 96));
    m.label({300, 330}, QStringLiteral("BARASHKA"), 11);
    m.keyPoint({300, 280}, QStringLiteral("A"), QStringLiteral("VILLAGE"), {14, -8});
    m.keyPoint({380, 360}, QStringLiteral("B"), QStringLiteral("MILL POND"), {-14, 14},
               Align::Right);
    m.keyPoint({415, 380}, QStringLiteral("C"), QStringLiteral("SAWMILL"), {14, 8});
    m.keyPoint({548, 150}, QStringLiteral("D"), QStringLiteral("TIMBER YARD"), {0, -14},
               Align::Centre);
    m.keyPoint({150, 520}, QStringLiteral("E"), QStringLiteral("FORESTER'S HUT"), {0, 22},
               Align::Centre);
    return m.finish(Corner::TopRight);
}

QImage drawLyesKrovy() {
    Terrain t = forest();
    // An autumn wood: rust and olive crowns.
    t.wood = QColor(140, 110, 50);
    t.woodLight = QColor(176, 128, 56);
    t.woodDark = QColor(70, 70, 36);
    t.low = QColor(132, 136, 84);
    t.high = QColor(150, 146, 96);
    t.crops = {QColor(170, 160, 100), QColor(184, 170, 112)};
    t.woodAlt = QColor(44, 70, 46); // dark firs among the autumn leaves
    t.woodAltShare = 0.4;
    MapKit m(QStringLiteral("LyesKrovy"), t);
    const Points river = {{120, -10}, {140, 80},  {200, 160}, {190, 260},
                          {250, 340}, {230, 440}, {290, 540}, {280, 643}};
    // The river valley dips 0.22 on the line. With d²/1800, at d = 30 the dip is 0.22·e^-0.5 ≈
    // 0.133.
    m.ground([&](double x, double y) {
        const double d = MapKit::distanceTo(river, {x, y});
        return 0.5 + 0.5 * (m.fbm(x, y, 150) - 0.5) - 0.22 * std::exp(-d * d / 1800.0);
    });
    QPainterPath all;
    all.addRect(-20, -20, 704, 673);
    const QPainterPath swamp = m.blob({420, 470}, 110, 70, 0.35);
    const QPainterPath meadow = m.blob({250, 340}, 60, 40, 0.3);
    const QPainterPath camp = m.blob({520, 180}, 40, 30, 0.3);
    m.area(meadow, QColor(160, 166, 100));
    m.area(camp, QColor(140, 140, 90));
    m.marsh(swamp);
    // The wood area is worked out here but drawn only after the tracks and network(), further
    // down.
    const QPainterPath woods = all.subtracted(swamp).subtracted(meadow).subtracted(camp);
    m.river(river, 8);
    m.water(m.blob({430, 470}, 26, 14, 0.3));
    m.water(m.blob({380, 500}, 16, 10, 0.3));
    m.rail({{-10, 420}, {150, 400}, {300, 390}, {450, 360}, {560, 300}, {674, 270}});
    m.road({{-10, 240}, {100, 250}, {190, 260}, {300, 230}, {450, 200}, {520, 180}}, Road::Track);
    m.road({{400, -10}, {420, 100}, {450, 200}}, Road::Track);
    m.road({{250, 340}, {350, 400}, {400, 643}}, Road::Track);
    m.network();
    m.woods(woods);
    // (190, 260) is a point of both the track and the river, so the bridge is placed at the ford,
    // at (187, 260).
    m.bridge({187, 260}, 0, 16, 6);
    for (QPointF hut : {QPointF(510, 172), QPointF(528, 190), QPointF(540, 168)})
        m.building(hut, 10, 7, 20, false, QColor(110, 90, 60));
    // The trench runs along the south side of the camp blob centred on (520, 180).
    m.trench({{480, 210}, {520, 220}, {560, 200}});
    QPainter& p = m.painter();
    p.save();
    p.setPen(QPen(QColor(90, 60, 30), 3));
    p.drawLine(QPointF(240, 455), QPointF(222, 440));
    p.restore();
    m.waterLabel({160, 110}, QStringLiteral("KROVAYA"), 8, 50);
    m.label({420, 540}, QStringLiteral("BLACK SWAMP"), 8, Align::Centre, true);
    m.keyPoint({190, 260}, QStringLiteral("A"), QStringLiteral("FORD"), {-14, 4}, Align::Right);
    m.keyPoint({300, 390}, QStringLiteral("B"), QStringLiteral("RAILWAY CUTTING"), {0, 22},
               Align::Centre);
    m.keyPoint({430, 470}, QStringLiteral("C"), QStringLiteral("SWAMP ISLAND"), {14, -8});
    m.keyPoint({525, 180}, QStringLiteral("D"), QStringLiteral("PARTISAN CAMP"), {0, -16},
               Align::Centre);
    m.keyPoint({232, 448}, QStringLiteral("E"), QStringLiteral("LOG BRIDGE"), {14, 4});
    return m.finish(Corner::BottomRight);
}

} // namespace assetgen
