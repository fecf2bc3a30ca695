// Levels in open farmland and steppe.

#include "levels.h"

#include <cmath>

namespace assetgen {

namespace {

QPainterPath whole() {
    QPainterPath all;
    all.addRect(-20, -20, 704, 673);
    return all;
}

// A Gaussian hump: 1 at c, 1/e ≈ 0.37 at distance r and about 0.018 at 2r.
double bump(double x, double y, QPointF c, double r) {
    const double dx = x - c.x(), dy = y - c.y();
    return std::exp(-(dx * dx + dy * dy) / (r * r));
}

} // namespace

QImage drawArad() {
    MapKit m(QStringLiteral("Arad"), summerFarmland());
    const Points riverLine = {{-10, 176}, {70, 150},  {150, 186}, {232, 160}, {300, 122},
                              {384, 148}, {452, 196}, {540, 168}, {604, 128}, {680, 140}};
    m.ground([&](double x, double y) {
        const double d = MapKit::distanceTo(riverLine, {x, y});
        // The river valley dips 0.18 on the line and 0.18/e ≈ 0.066 at d = 40.
        return 0.45 + 0.45 * (m.fbm(x, y, 190) - 0.5) - 0.18 * std::exp(-d * d / 1600.0);
    });
    // Fields first cover the whole map. The second call overlays the band north of the river,
    // whose lower edge runs from y 190 at the west to y 140 at the east.
    m.fields(whole(), 12);
    m.fields(MapKit::polygon({{0, 0}, {664, 0}, {664, 140}, {0, 190}}), -6, 22, 44, 50, 130);
    // The two woods lie along the river at angles -12 and 14.
    m.woods(m.blob({150, 212}, 70, 22, 0.3, -12));
    m.woods(m.blob({470, 214}, 60, 20, 0.3, 14));
    m.woods(m.blob({560, 545}, 88, 60, 0.35));
    m.woods(m.blob({66, 430}, 44, 70, 0.3));
    // The green patch, centred on (335, 345), lies around the main crossing at (332, 330).
    m.area(m.blob({335, 345}, 115, 90, 0.15), QColor(150, 168, 110));
    m.orchard(m.blob({430, 300}, 36, 22, 0.2), 12);
    m.orchard(m.blob({250, 400}, 30, 18, 0.2), 8);
    m.river(riverLine, 12);
    m.marsh(m.blob({232, 120}, 40, 16, 0.3));
    m.road({{318, -10},
            {322, 80},
            {318, 140},
            {326, 230},
            {332, 300},
            {334, 400},
            {340, 520},
            {352, 643}},
           Road::Main);
    m.road({{-10, 330}, {120, 338}, {240, 336}, {332, 330}, {430, 340}, {560, 360}, {674, 352}},
           Road::Secondary);
    m.road({{332, 330}, {400, 390}, {470, 470}, {520, 643}}, Road::Secondary);
    m.road({{-10, 60}, {100, 74}, {220, 72}, {318, 80}}, Road::Track);
    m.road({{332, 400}, {230, 450}, {150, 520}, {110, 643}}, Road::Track);
    m.road({{430, 340}, {470, 260}, {520, 230}}, Road::Track);
    // The four streets enclose the town centre: east–west at about y 287 and y 384, north–south at
    // about x 275 and x 393.
    m.road({{250, 288}, {410, 286}}, Road::Street);
    m.road({{260, 382}, {420, 386}}, Road::Street);
    m.road({{270, 250}, {280, 300}, {276, 390}}, Road::Street);
    m.road({{390, 250}, {392, 300}, {396, 390}}, Road::Street);
    m.rail({{-10, 520}, {150, 470}, {300, 432}, {420, 420}, {560, 440}, {674, 446}});
    m.network();
    // The main road crosses the river here, between its points (318, 140) and the river's (300,
    // 122).
    m.bridge({319, 136}, 90, 24, 10);
    // The church is a rectangle from 342 to 370 across and 300 to 330 down, with an eastern
    // projection from 370 to 382 across and 308 to 322 down. Key point B (356, 315) is the main
    // rectangle's centre.
    m.bigBuilding(MapKit::polygon({{342, 300},
                                   {370, 300},
                                   {370, 308},
                                   {382, 308},
                                   {382, 322},
                                   {370, 322},
                                   {370, 330},
                                   {342, 330}}),
                  QColor(150, 140, 130));
    // The station spans 300..346 by 410..424, and its centre (323, 417) is key point C. The rail
    // passes nearby at (300, 432).
    m.bigBuilding(MapKit::polygon({{300, 410}, {346, 410}, {346, 424}, {300, 424}}),
                  QColor(160, 90, 70));
    m.houses({{318, 170}, {326, 230}, {332, 300}, {334, 400}, {338, 470}}, 0.9);
    m.houses({{200, 337}, {332, 330}, {470, 345}}, 0.9);
    // These four rows reuse the street points exactly and pass the extra argument 5.
    m.houses({{250, 288}, {410, 286}}, 0.9, 5);
    m.houses({{260, 382}, {420, 386}}, 0.9, 5);
    m.houses({{270, 250}, {280, 300}, {276, 390}}, 0.9, 5);
    m.houses({{390, 250}, {392, 300}, {396, 390}}, 0.9, 5);
    m.houses({{332, 330}, {400, 390}, {440, 430}}, 0.7);
    m.hamlet(m.blob({120, 360}, 30, 18), 3);
    m.hamlet(m.blob({566, 380}, 30, 18), 3);
    m.hamlet(m.blob({150, 50}, 30, 16), 2);
    m.waterLabel({150, 176}, QStringLiteral("MURES"), 9, -14);
    m.label({440, 262}, QStringLiteral("ARAD"), 13);
    m.keyPoint({319, 136}, QStringLiteral("A"), QStringLiteral("BRIDGE"), {13, -8});
    m.keyPoint({356, 315}, QStringLiteral("B"), QStringLiteral("CHURCH"), {14, 4});
    m.keyPoint({323, 417}, QStringLiteral("C"), QStringLiteral("STATION"), {-13, 18}, Align::Right);
    m.keyPoint({566, 364}, QStringLiteral("D"), QStringLiteral("FARM"), {0, -14}, Align::Centre);
    m.keyPoint({120, 338}, QStringLiteral("E"), QStringLiteral("CROSSROADS"), {0, -14},
               Align::Centre);
    m.label({560, 560}, QStringLiteral("CEALA WOOD"), 7.5);
    return m.finish(Corner::BottomLeft);
}

QImage drawBondarevo() {
    MapKit m(QStringLiteral("Bondarevo"), drySteppe());
    const Points gully = {{-10, 420}, {90, 400},  {180, 430}, {260, 400}, {330, 330},
                          {400, 300}, {480, 250}, {560, 240}, {674, 180}};
    m.ground([&](double x, double y) {
        const double d = MapKit::distanceTo(gully, {x, y});
        // The +0.25 hump at (520, 470) with r = 70 is the kurgan; key point E and the small mound
        // area sit on it.
        return 0.55 + 0.5 * (m.fbm(x, y, 230) - 0.5) - 0.16 * std::exp(-d * d / 1600.0) +
               0.25 * bump(x, y, {520, 470}, 70);
    });
    m.fields(MapKit::polygon({{0, 0}, {300, 0}, {260, 180}, {0, 250}}), 3, 40, 80, 70, 160);
    m.fields(MapKit::polygon({{360, 0}, {664, 0}, {664, 120}, {420, 200}}), -18, 40, 80, 70, 150);
    m.fields(MapKit::polygon({{0, 500}, {300, 470}, {340, 633}, {0, 633}}), 8, 40, 70, 60, 140);
    m.woods(m.blob({180, 430}, 50, 12, 0.3, -8), 3.4);
    m.woods(m.blob({420, 292}, 40, 10, 0.3, -30), 3.4);
    // The stream follows only the first five gully points and ends at (330, 330), where key point
    // D stands. East of it the gully keeps only the ground dip.
    m.river({{-10, 420}, {90, 400}, {180, 430}, {260, 400}, {330, 330}}, 2.5);
    m.road({{-10, 300}, {120, 300}, {240, 290}, {330, 270}, {430, 220}, {560, 160}, {674, 120}},
           Road::Secondary);
    m.road({{240, -10}, {250, 120}, {240, 290}, {250, 420}, {280, 643}}, Road::Secondary);
    m.road({{330, 270}, {420, 380}, {520, 470}, {600, 560}, {674, 600}}, Road::Track);
    m.road({{-10, 160}, {100, 180}, {240, 200}}, Road::Track);
    m.road({{440, 643}, {460, 540}, {520, 470}}, Road::Track);
    m.road({{150, 260}, {170, 340}, {240, 360}}, Road::Street);
    m.network();
    // The bridge stands where the north–south road from (250, 420) meets the stream near (260,
    // 400).
    m.bridge({252, 412}, 90, 16, 8);
    m.houses({{110, 300}, {240, 290}, {330, 270}}, 0.85, 5);
    m.houses({{244, 200}, {240, 290}, {248, 380}}, 0.85, 5);
    m.houses({{150, 260}, {170, 340}, {240, 360}}, 0.7, 5);
    // Collective farm: long barns round a yard.
    for (int i = 0; i < 4; ++i)
        m.building({130 + i * 18.0, 210}, 46, 11, 90, false, QColor(176, 160, 130));
    // The four barns above stand at x = 130, 148, 166 and 184, 18 apart and turned 90; this one
    // closes the yard's north side.
    m.building({150, 180}, 60, 12, 0, false, QColor(150, 110, 86));
    // A tiny blob of radius 10 marks the top of the kurgan.
    m.area(m.blob({520, 470}, 10, 10, 0.1), QColor(180, 160, 120), QColor(110, 90, 60));
    m.hamlet(m.blob({600, 330}, 40, 30), 3);
    m.hamlet(m.blob({90, 560}, 40, 30), 2);
    // Windmill on the rise.
    QPainter& p = m.painter();
    p.save();
    // The origin moves to (420, 150), key point C. Two crossing 20-unit diagonals make the sails,
    // and a hub of radius 3.5 is drawn over them.
    p.translate(420, 150);
    p.setPen(QPen(QColor(50, 40, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-10, -10), QPointF(10, 10));
    p.drawLine(QPointF(-10, 10), QPointF(10, -10));
    p.setBrush(QColor(160, 120, 80));
    p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
    p.restore();
    m.label({200, 250}, QStringLiteral("BONDAREVO"), 12);
    m.label({470, 275}, QStringLiteral("DRY BALKA"), 7, Align::Centre, true);
    m.keyPoint({165, 226}, QStringLiteral("A"), QStringLiteral("KOLKHOZ"), {-13, 4}, Align::Right);
    m.keyPoint({240, 330}, QStringLiteral("B"), QStringLiteral("WELL"), {13, 4});
    m.keyPoint({420, 150}, QStringLiteral("C"), QStringLiteral("WINDMILL"), {14, 4});
    m.keyPoint({330, 330}, QStringLiteral("D"), QStringLiteral("DRY RIVER"), {13, 14});
    m.keyPoint({520, 470}, QStringLiteral("E"), QStringLiteral("KURGAN"), {14, 4});
    return m.finish(Corner::TopRight);
}

QImage drawBlackDayJuly() {
    Terrain t = steppe();
    t.crops = {QColor(232, 206, 110), QColor(222, 190, 96), QColor(236, 216, 140),
               QColor(200, 180, 96), QColor(184, 188, 104)};
    MapKit m(QStringLiteral("Black Day July_B1"), t);
    m.ground([&](double x, double y) {
        // A +0.35 hill with r = 110 rises at (420, 250), under the hill label and key point A. A
        // -0.15 hollow with r = 90 lies at (150, 470).
        return 0.45 + 0.5 * (m.fbm(x, y, 210) - 0.5) + 0.35 * bump(x, y, {420, 250}, 110) -
               0.15 * bump(x, y, {150, 470}, 90);
    });
    // The fields use angle -24, and the orchard below uses the same -24.
    m.fields(whole(), -24, 36, 70, 80, 180);
    m.woods(m.blob({110, 110}, 70, 40, 0.35), 4);
    m.woods(m.blob({600, 520}, 60, 70, 0.35), 4);
    m.orchard(m.blob({210, 470}, 50, 30, 0.2), -24);
    m.marsh(m.blob({90, 560}, 50, 26, 0.3));
    m.river({{-10, 590}, {60, 560}, {140, 540}, {200, 580}, {300, 600}, {360, 643}}, 5);
    m.road({{-10, 380}, {120, 390}, {230, 420}, {330, 400}, {440, 380}, {560, 330}, {674, 300}},
           Road::Main);
    m.road({{300, -10}, {320, 120}, {330, 260}, {330, 400}, {320, 520}, {300, 643}},
           Road::Secondary);
    m.road({{330, 260}, {450, 200}, {560, 120}, {640, -10}}, Road::Track);
    m.road({{230, 420}, {200, 500}, {170, 643}}, Road::Track);
    m.rail({{-10, 300}, {150, 280}, {300, 250}, {450, 280}, {560, 250}, {674, 260}});
    m.network();
    // The tank ditch crosses north of the hill and the trenches flank it, all inside the crater
    // area given below.
    m.tankDitch({{350, 160}, {420, 150}, {500, 170}, {560, 210}});
    m.trench({{360, 320}, {430, 330}, {500, 310}});
    m.trench({{380, 200}, {450, 210}});
    m.houses({{200, 412}, {230, 420}, {330, 400}, {380, 392}}, 0.85);
    m.houses({{330, 330}, {330, 400}, {324, 470}}, 0.8);
    // The buildings stand at x = 540, 556 and 572; key point C at x 556 marks the middle one.
    for (int i = 0; i < 3; ++i)
        m.building({540 + i * 16.0, 360}, 40, 10, 90, false, QColor(170, 150, 120));
    // A closed smooth outline through four points round the hill limits the craters.
    m.craters(MapKit::smooth({{340, 120}, {520, 130}, {560, 300}, {380, 330}}, true), 60);
    m.label({420, 236}, QStringLiteral("HILL 252.2"), 8);
    m.label({270, 438}, QStringLiteral("PROKHOROVKA"), 11);
    m.keyPoint({420, 260}, QStringLiteral("A"), QStringLiteral("HILL 252"), {0, 22}, Align::Centre);
    m.keyPoint({150, 281}, QStringLiteral("B"), QStringLiteral("RAIL EMBANKMENT"), {0, -14},
               Align::Centre);
    m.keyPoint({556, 380}, QStringLiteral("C"), QStringLiteral("STATE FARM"), {0, 22},
               Align::Centre);
    m.keyPoint({210, 470}, QStringLiteral("D"), QStringLiteral("ORCHARD"), {-14, 4}, Align::Right);
    m.keyPoint({560, 210}, QStringLiteral("E"), QStringLiteral("TANK DITCH"), {13, 4});
    return m.finish(Corner::BottomRight);
}

QImage drawOgledow() {
    Terrain t = summerFarmland();
    t.relief = 0.9;
    t.contourStep = 0.045;
    t.contour = QColor(110, 90, 40, 60);
    MapKit m(QStringLiteral("Ogledow"), t);
    const Points stream = {{-10, 250}, {80, 270},  {160, 320}, {240, 330}, {320, 390},
                           {400, 420}, {470, 480}, {560, 520}, {674, 540}};
    m.ground([&](double x, double y) {
        const double d = MapKit::distanceTo(stream, {x, y});
        // The stream valley is wider: with d²/2500, the dip at d = 50 is 0.2/e ≈ 0.074. A +0.35
        // hump with r = 80 at (430, 200) raises the church hill.
        return 0.45 + 0.6 * (m.fbm(x, y, 150) - 0.5) - 0.2 * std::exp(-d * d / 2500.0) +
               0.35 * bump(x, y, {430, 200}, 80);
    });
    m.fields(whole(), 28, 20, 40, 40, 100);
    m.woods(MapKit::smooth({{0, 0}, {180, 0}, {200, 60}, {140, 120}, {60, 140}, {0, 120}}, true));
    m.woods(m.blob({560, 120}, 90, 80, 0.35));
    m.woods(m.blob({160, 520}, 110, 70, 0.35));
    m.woods(m.blob({600, 380}, 40, 30, 0.3));
    // Two ponds share the angle 20; key point C (270, 385) lies between them.
    m.water(m.blob({250, 360}, 30, 18, 0.2, 20));
    m.water(m.blob({300, 400}, 26, 15, 0.2, 20));
    m.river(stream, 4);
    m.road({{-10, 200}, {100, 210}, {220, 230}, {320, 250}, {430, 200}, {520, 240}, {674, 260}},
           Road::Secondary);
    m.road({{360, -10}, {350, 100}, {330, 200}, {320, 250}, {340, 350}, {380, 450}, {400, 643}},
           Road::Secondary);
    m.road({{430, 200}, {440, 140}, {470, 60}, {500, -10}}, Road::Track);
    m.road({{220, 230}, {200, 300}, {240, 360}}, Road::Track);
    m.road({{380, 450}, {480, 460}, {560, 500}}, Road::Track);
    m.network();
    m.bridge({354, 398}, 70, 16, 8);
    m.houses({{220, 230}, {320, 250}, {420, 204}}, 0.9);
    m.houses({{330, 150}, {330, 200}, {320, 250}, {336, 330}}, 0.9);
    // The church polygon (420..454 by 188..212) sits on the hump at (430, 200).
    m.bigBuilding(MapKit::polygon({{420, 188},
                                   {446, 188},
                                   {446, 196},
                                   {454, 196},
                                   {454, 204},
                                   {446, 204},
                                   {446, 212},
                                   {420, 212}}),
                  QColor(190, 186, 176));
    // The manor spans 480..530 by 300..318, and its centre (505, 309) is key point B. The orchard
    // below lies just south of it.
    m.bigBuilding(MapKit::polygon({{480, 300}, {530, 300}, {530, 318}, {480, 318}}),
                  QColor(176, 96, 70));
    m.orchard(m.blob({505, 340}, 30, 14, 0.2), 0);
    m.building({470, 478}, 14, 10, 30, false, QColor(150, 120, 100));
    m.label({290, 290}, QStringLiteral("OGLEDOW"), 12);
    m.keyPoint({437, 200}, QStringLiteral("A"), QStringLiteral("CHURCH HILL"), {0, -14},
               Align::Centre);
    m.keyPoint({505, 309}, QStringLiteral("B"), QStringLiteral("MANOR"), {14, 4});
    m.keyPoint({270, 385}, QStringLiteral("C"), QStringLiteral("FISH PONDS"), {-14, 16},
               Align::Right);
    m.keyPoint({470, 478}, QStringLiteral("D"), QStringLiteral("MILL"), {14, 4});
    m.keyPoint({220, 230}, QStringLiteral("E"), QStringLiteral("CROSSROADS"), {-13, -6},
               Align::Right);
    return m.finish(Corner::BottomRight);
}

QImage drawOrel() {
    MapKit m(QStringLiteral("Orel"), summerFarmland());
    const Points oka = {{-10, 300}, {90, 320},  {180, 300}, {260, 250}, {340, 260},
                        {420, 320}, {500, 330}, {580, 290}, {674, 300}};
    m.ground([&](double x, double y) {
        const double d = MapKit::distanceTo(oka, {x, y});
        return 0.5 + 0.4 * (m.fbm(x, y, 200) - 0.5) - 0.2 * std::exp(-d * d / 3000.0);
    });
    m.fields(MapKit::polygon({{0, 0}, {160, 0}, {120, 240}, {0, 260}}), -10);
    m.fields(MapKit::polygon({{540, 0}, {664, 0}, {664, 240}, {560, 250}}), 15);
    m.fields(MapKit::polygon({{0, 400}, {120, 380}, {140, 633}, {0, 633}}), 5);
    m.fields(MapKit::polygon({{560, 400}, {664, 380}, {664, 633}, {520, 633}}), -5);
    // The grey town area is a closed outline. The city blocks later use nearly the same points
    // with the west side moved 10 inward (150, 130, 130 instead of 140, 120, 120), so the blocks
    // stay inside the grey.
    m.area(MapKit::smooth({{140, 60},
                           {540, 40},
                           {560, 250},
                           {560, 420},
                           {520, 600},
                           {160, 610},
                           {120, 400},
                           {120, 200}},
                          true),
           QColor(196, 190, 176));
    m.orchard(m.blob({90, 180}, 50, 30, 0.2), -10);
    m.orchard(m.blob({600, 470}, 40, 40, 0.2), 10);
    // The Oka is 16 wide and the Orlik, from the north, is 7.
    m.river(oka, 16);
    m.river({{340, -10}, {330, 80}, {300, 170}, {290, 240}}, 7);
    m.waterLabel({520, 340}, QStringLiteral("OKA"), 10, -10);
    m.waterLabel({318, 100}, QStringLiteral("ORLIK"), 7, -80);
    m.road({{-10, 220}, {120, 210}, {240, 200}, {380, 190}, {540, 170}, {674, 160}}, Road::Main);
    m.road({{230, -10}, {230, 150}, {224, 300}, {240, 450}, {260, 643}}, Road::Main);
    m.road({{420, -10}, {420, 150}, {430, 320}, {440, 500}, {470, 643}}, Road::Secondary);
    m.rail({{-10, 520}, {160, 500}, {300, 480}, {380, 440}, {480, 300}, {560, 230}, {674, 200}});
    m.rail({{300, 480}, {420, 500}, {560, 540}, {674, 560}});
    m.network();
    // The three bridges stand on the Oka: (226, 287) on the western main road, (432, 322) on the
    // secondary road and (495, 323) on the rail line.
    m.bridge({226, 287}, 90, 30, 11);
    m.bridge({432, 322}, 85, 30, 9);
    m.bridge({495, 323}, 56, 30, 6);
    m.cityBlocks(MapKit::smooth({{150, 60},
                                 {540, 40},
                                 {560, 250},
                                 {560, 420},
                                 {520, 600},
                                 {160, 610},
                                 {130, 400},
                                 {130, 200}},
                                true),
                 {240, 200}, -1.5, 30, 24, 7, 0.12, 0.08);
    // The cathedral's main rectangle, 340..370 by 120..148, is centred on (355, 134), beside key
    // point B at (360, 134).
    m.bigBuilding(MapKit::polygon({{340, 120},
                                   {370, 120},
                                   {370, 128},
                                   {380, 128},
                                   {380, 140},
                                   {370, 140},
                                   {370, 148},
                                   {340, 148}}),
                  QColor(210, 200, 170));
    m.bigBuilding(MapKit::polygon({{330, 452}, {380, 446}, {382, 460}, {332, 466}}),
                  QColor(150, 100, 80));
    m.keyPoint({226, 287}, QStringLiteral("A"), QStringLiteral("OKA BRIDGE"), {-14, 4},
               Align::Right);
    m.keyPoint({360, 134}, QStringLiteral("B"), QStringLiteral("CATHEDRAL"), {14, 4});
    m.keyPoint({356, 456}, QStringLiteral("C"), QStringLiteral("STATION"), {0, 22}, Align::Centre);
    m.keyPoint({495, 323}, QStringLiteral("D"), QStringLiteral("RAIL BRIDGE"), {14, 16});
    m.keyPoint({300, 350}, QStringLiteral("E"), QStringLiteral("MARKET"), {14, 4});
    m.label({90, 300}, QStringLiteral("OREL"), 13);
    return m.finish(Corner::TopLeft);
}

QImage drawRakowice() {
    Terrain t = summerFarmland();
    t.low = QColor(140, 176, 100);
    t.high = QColor(160, 186, 110);
    MapKit m(QStringLiteral("Rakowice"), t);
    m.ground([&](double x, double y) { return 0.5 + 0.3 * (m.fbm(x, y, 200) - 0.5); });
    m.fields(MapKit::polygon({{0, 440}, {664, 480}, {664, 633}, {0, 633}}), 4);
    m.fields(MapKit::polygon({{0, 0}, {90, 0}, {90, 440}, {0, 440}}), 0);
    // The airfield's grass, mown in stripes.
    const QPainterPath airfield = MapKit::polygon({{110, 60}, {600, 40}, {630, 430}, {120, 440}});
    // The airfield is filled and edged first. The stripes and runways are drawn over it
    // afterwards.
    m.area(airfield, QColor(150, 184, 104), QColor(110, 140, 80));
    QPainter& p = m.painter();
    p.save();
    p.setClipPath(airfield);
    p.setPen(QPen(QColor(170, 200, 120, 120), 8));
    for (double x = 60; x < 700; x += 16)
        p.drawLine(QPointF(x, 0), QPointF(x + 40, 633));
    p.restore();
    // The two runways cross near (356, 254), worked out from their end points; key point F at
    // (370, 245) marks that spot.
    m.runway({150, 380}, {590, 110}, 22);
    m.runway({170, 120}, {560, 400}, 18);
    m.area(MapKit::polygon({{140, 400}, {300, 396}, {300, 430}, {140, 434}}), QColor(186, 184, 176),
           QColor(90, 90, 86));
    m.road({{-10, 470}, {200, 462}, {420, 470}, {674, 490}}, Road::Main);
    m.road({{200, 462}, {220, 436}}, Road::Street);
    m.road({{620, -10}, {640, 200}, {650, 470}, {660, 643}}, Road::Secondary);
    m.road({{110, 60}, {600, 40}, {630, 430}}, Road::Track);
    m.rail({{-10, 560}, {200, 540}, {400, 530}, {674, 560}});
    m.rail({{200, 540}, {300, 500}, {340, 480}});
    m.network();
    // The hangars span x 150..180, 188..218, 226..256 and 264..294, leaving 8-unit gaps. Each runs
    // from y 370 to 396 along the apron's north edge, which spans y 396..434.
    for (int i = 0; i < 4; ++i)
        m.bigBuilding(MapKit::polygon({{150 + i * 38.0, 396},
                                       {180 + i * 38.0, 396},
                                       {180 + i * 38.0, 370},
                                       {150 + i * 38.0, 370}}),
                      QColor(140, 146, 150));
    m.bigBuilding(MapKit::polygon({{324, 414}, {336, 414}, {336, 426}, {324, 426}}),
                  QColor(200, 196, 186));
    // Aircraft parked on the apron and at dispersal.
    for (QPointF at : {QPointF(166, 414), QPointF(196, 416), QPointF(232, 414), QPointF(268, 416),
                       QPointF(600, 200), QPointF(130, 200)}) {
        QPainter& q = m.painter();
        q.save();
        q.translate(at);
        q.setPen(QPen(QColor(30, 32, 30), 0.8));
        q.setBrush(QColor(84, 92, 80));
        QPainterPath plane;
        plane.addRect(QRectF(-1.6, -8, 3.2, 16)); // fuselage
        plane.addRect(QRectF(-11, -3, 22, 4));    // wings
        plane.addRect(QRectF(-4.5, 5.5, 9, 2));   // tail
        // The fuselage, wings and tail overlap, and QPainterPath fills with the odd–even rule by
        // default, so the crossings would show as holes. simplified() merges the pieces into one
        // outline.
        q.drawPath(plane.simplified());
        q.restore();
    }
    // The barracks stand at x = 470, 486, 502, 518 and 534; key point D at x 500 falls among them.
    for (int i = 0; i < 5; ++i)
        m.building({470 + i * 16.0, 440}, 28, 9, 90, false, QColor(150, 100, 80));
    for (int i = 0; i < 6; ++i) {
        QPainter& q = m.painter();
        q.save();
        q.setPen(QPen(QColor(60, 60, 56), 1));
        q.setBrush(QColor(190, 186, 170));
        // The tanks form a 3×2 grid. i % 3 gives columns at x 560, 572 and 584, and integer i / 3
        // gives rows at y 400 and 412. Key point C (572, 406) is the grid's centre.
        q.drawEllipse(QPointF(560 + (i % 3) * 12, 400 + (i / 3) * 12.0), 4.5, 4.5);
        q.restore();
    }
    m.houses({{-10, 470}, {100, 466}, {200, 462}}, 0.8);
    m.houses({{420, 470}, {560, 480}, {674, 490}}, 0.7);
    m.woods(m.blob({40, 240}, 34, 120, 0.3));
    m.woods(m.blob({620, 600}, 60, 30, 0.3));
    m.label({360, 80}, QStringLiteral("RAKOWICE AIRFIELD"), 10);
    m.keyPoint({225, 360}, QStringLiteral("A"), QStringLiteral("HANGARS"), {0, -14}, Align::Centre);
    m.keyPoint({350, 412}, QStringLiteral("B"), QStringLiteral("CONTROL TOWER"), {12, -8});
    m.keyPoint({572, 406}, QStringLiteral("C"), QStringLiteral("FUEL DUMP"), {0, -14},
               Align::Centre);
    m.keyPoint({500, 440}, QStringLiteral("D"), QStringLiteral("BARRACKS"), {14, 10});
    m.keyPoint({340, 480}, QStringLiteral("E"), QStringLiteral("RAIL SIDING"), {14, 14});
    m.keyPoint({370, 245}, QStringLiteral("F"), QStringLiteral("RUNWAY CROSSING"), {14, -6});
    return m.finish(Corner::BottomLeft);
}

} // namespace assetgen
