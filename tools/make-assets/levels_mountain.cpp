// Levels in the mountains.

#include "levels.h"

#include <cmath>

namespace assetgen {

QImage drawBaksanValley() {
    MapKit m(QStringLiteral("Baksan Valley"), alpine());
    const Points valley = {{-10, 560}, {100, 500}, {200, 440}, {280, 360}, {360, 300},
                           {450, 250}, {540, 170}, {620, 110}, {674, 80}};
    m.ground([&](double x, double y) {
        const double d = MapKit::distanceTo(valley, {x, y});
        // Folding the noise gives crests: f = 0.5 makes ridge 1, and f = 0 or 1 makes it 0.
        const double ridge = 1 - std::abs(2 * m.fbm(x, y, 200, 4) - 1);
        // The rise is 0 on the valley line and 1 - 1/e ≈ 0.63 at d = 170, and it nears 1 beyond
        // about 340.
        const double rise = 1 - std::exp(-d * d / (170.0 * 170.0));
        // The valley floor stays between 0.12 and 0.17. Far slopes reach 0.12 + 0.05 + 0.4 + 0.5 =
        // 1.07 when both fbm and ridge are 1.
        return 0.12 + 0.05 * m.fbm(x, y, 80, 3) + rise * (0.4 + 0.5 * ridge);
    });
    // Each blob and its fields share one angle, -40 here and -32 below. The valley line from (200,
    // 440) to (280, 360) runs at 45 degrees.
    m.fields(m.blob({230, 410}, 60, 24, 0.2, -40), -40, 14, 26, 20, 50);
    m.fields(m.blob({480, 240}, 50, 20, 0.2, -32), -32, 14, 26, 20, 50);
    m.woods(m.blob({140, 420}, 60, 36, 0.4, -40), 3.8);
    m.woods(m.blob({420, 330}, 60, 30, 0.4, -30), 3.8);
    m.woods(m.blob({330, 250}, 50, 24, 0.4, -30), 3.8);
    m.woods(m.blob({590, 190}, 40, 24, 0.4, -30), 3.8);
    m.river(valley, 7);
    m.waterLabel({396, 262}, QStringLiteral("BAKSAN"), 8, -32);
    m.road({{-10, 590},
            {110, 520},
            {210, 460},
            {290, 380},
            {370, 320},
            {460, 270},
            {550, 190},
            {630, 130},
            {674, 110}},
           Road::Secondary);
    m.road({{290, 380}, {320, 430}, {300, 480}, {340, 520}, {320, 580}}, Road::Track);
    m.road({{460, 270}, {430, 200}, {470, 160}, {440, 100}}, Road::Track);
    m.network();
    // The -45 here matches the valley segment from (200, 440) to (280, 360), on which the bridge
    // sits.
    m.bridge({272, 368}, -45, 20, 8);
    m.houses({{180, 478}, {210, 460}, {290, 380}}, 0.9);
    m.houses({{460, 270}, {520, 214}}, 0.8);
    m.building({343, 512}, 22, 12, 20, false, QColor(120, 100, 80));
    m.label({200, 500}, QStringLiteral("TEGENEKLI"), 9);
    m.label({120, 140}, QStringLiteral("3210"), 7);
    m.label({560, 470}, QStringLiteral("2870"), 7);
    m.keyPoint({272, 368}, QStringLiteral("A"), QStringLiteral("BRIDGE"), {-14, -4}, Align::Right);
    m.keyPoint({240, 440}, QStringLiteral("B"), QStringLiteral("VILLAGE"), {14, 14});
    m.keyPoint({343, 512}, QStringLiteral("C"), QStringLiteral("SAWMILL"), {14, 4});
    m.keyPoint({440, 100}, QStringLiteral("D"), QStringLiteral("PASS ROAD"), {14, 4});
    m.keyPoint({500, 230}, QStringLiteral("E"), QStringLiteral("UPPER FARMS"), {14, 10});
    return m.finish(Corner::TopLeft);
}

QImage drawKaukasus() {
    Terrain t = alpine();
    t.snowLine = 0.5;
    t.relief = 1.0;
    t.contourStep = 0.06;
    MapKit m(QStringLiteral("Kaukasus"), t);
    const QPointF pass(360, 130);
    m.ground([&](double x, double y) {
        // The ridge noise is sampled 400 units to the right of the point; the 1 - |2f - 1| fold is
        // the same as in the valley map.
        const double ridge = 1 - std::abs(2 * m.fbm(x + 400, y, 190, 4) - 1);
        const double dx = (x - pass.x()) / 220, dy = (y - pass.y()) / 130;
        // The saddle is 1 at the pass. It falls to 1/e at 220 across and at about 168 up or down,
        // since the 0.6 weight on dy² stretches the 130 scale by 1/√0.6.
        const double saddle = std::exp(-(dx * dx) - dy * dy * 0.6);
        const double slope = 1 - y / 633.0;
        // slope is 1 at the top edge and 0 at y = 633. At the pass, slope ≈ 0.795 and saddle = 1,
        // giving 0.259 + 0.583·ridge. The same y far from the pass gives 0.537 + 0.583·ridge, so
        // the pass lies about 0.28 lower.
        return 0.1 + 0.55 * slope + 0.45 * ridge * (0.5 + slope) - 0.35 * saddle * slope;
    });
    m.woods(m.blob({150, 560}, 120, 50, 0.4), 3.6);
    m.woods(m.blob({560, 570}, 100, 50, 0.4), 3.6);
    m.water(m.blob({470, 200}, 22, 14, 0.2));
    // The stream starts at (470, 214), just below the tarn blob centred on (470, 200).
    m.river({{470, 214}, {480, 300}, {450, 400}, {480, 500}, {460, 643}}, 3.5);
    // Serpentine from the valley to the pass.
    m.road({{300, 643},
            {320, 560},
            {260, 520},
            {380, 480},
            {260, 430},
            {380, 390},
            {280, 340},
            {370, 290},
            {310, 240},
            {360, 190},
            {360, 130},
            {380, 60},
            {400, -10}},
           Road::Secondary);
    // This track joins the pass at (360, 130) and the tarn at (470, 200).
    m.road({{360, 130}, {430, 150}, {470, 200}}, Road::Track);
    m.network();
    m.building({372, 146}, 16, 10, 10, false, QColor(120, 100, 86));
    m.building({350, 112}, 10, 8, -10, false, QColor(120, 100, 86));
    m.houses({{300, 640}, {320, 560}}, 0.8);
    QPainter& p = m.painter();
    // Glacier: pale blue ice with crevasses.
    const QPainterPath glacier = m.blob({150, 150}, 100, 60, 0.35, 20);
    p.save();
    p.setPen(QPen(QColor(140, 170, 200), 1.2));
    p.setBrush(QColor(214, 232, 246, 220));
    p.drawPath(glacier);
    // The clip is set after the outline is drawn, so the crevasses stay inside the ice.
    p.setClipPath(glacier);
    p.setPen(QPen(QColor(120, 150, 190, 160), 1));
    // Fourteen arcs step 12 across, from x 60 to 216, and repeat four rows at y 110, 122, 134 and
    // 146. Qt counts arc angles in 1/16 degree, so each arc starts at 20° and spans 140°.
    for (int i = 0; i < 14; ++i)
        p.drawArc(QRectF(60 + i * 12, 110 + (i % 4) * 12, 30, 16), 20 * 16, 140 * 16);
    p.restore();
    m.label({150, 220}, QStringLiteral("GLACIER"), 7, Align::Centre, true, QColor(40, 80, 130));
    m.label({560, 80}, QStringLiteral("4100"), 7);
    m.label({90, 330}, QStringLiteral("3650"), 7);
    m.keyPoint({360, 130}, QStringLiteral("A"), QStringLiteral("THE PASS"), {-14, 4}, Align::Right);
    m.keyPoint({372, 160}, QStringLiteral("B"), QStringLiteral("HUT"), {14, 8});
    m.keyPoint({320, 430}, QStringLiteral("C"), QStringLiteral("SERPENTINE"), {-58, 4},
               Align::Right);
    m.keyPoint({150, 160}, QStringLiteral("D"), QStringLiteral("ICEFALL"), {14, -8});
    m.keyPoint({470, 200}, QStringLiteral("E"), QStringLiteral("TARN"), {14, 4});
    return m.finish(Corner::BottomRight);
}

} // namespace assetgen
