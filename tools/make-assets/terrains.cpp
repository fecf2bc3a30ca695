// Palettes for the kinds of country the levels lie in.

#include "levels.h"

namespace assetgen {

// Base for forest, city and coast, which copy it and override some fields. A change here reaches
// them in every field they leave alone, such as roofs and fieldGround in forest. Fields no
// function sets keep Terrain's defaults.
Terrain summerFarmland() {
    Terrain t;
    t.low = QColor(150, 176, 104);
    t.high = QColor(176, 184, 118);
    t.dry = QColor(190, 186, 124);
    // Only the alpha of this black colour, 90 of 255, varies between terrains.
    t.grain = QColor(0, 0, 0, 90);
    t.relief = 0.5;
    t.crops = {QColor(214, 196, 120), QColor(196, 204, 118), QColor(160, 186, 96),
               QColor(226, 206, 140), QColor(178, 150, 98),  QColor(136, 170, 88),
               QColor(204, 180, 104)};
    t.fieldGround = QColor(128, 150, 84);
    t.roofs = {QColor(178, 82, 58), QColor(160, 70, 52), QColor(190, 104, 70),
               QColor(120, 112, 104)};
    return t;
}

// Base for drySteppe, which keeps this grain, relief 0.7 and contourStep 0.05.
Terrain steppe() {
    Terrain t;
    t.low = QColor(186, 180, 116);
    t.high = QColor(206, 192, 128);
    t.dry = QColor(214, 196, 140);
    t.grain = QColor(0, 0, 0, 110);
    t.relief = 0.7;
    t.contourStep = 0.05;
    t.contour = QColor(140, 100, 50, 70);
    t.crops = {QColor(226, 200, 118), QColor(214, 184, 100), QColor(196, 190, 112),
               QColor(232, 214, 150), QColor(176, 164, 96)};
    t.fieldGround = QColor(170, 160, 100);
    t.wood = QColor(98, 122, 64);
    t.woodDark = QColor(62, 84, 44);
    t.woodLight = QColor(126, 146, 78);
    t.roofs = {QColor(160, 140, 108), QColor(176, 154, 112), QColor(150, 96, 70),
               QColor(130, 124, 112)};
    return t;
}

// Replaces colours only. Its roof list has three entries where steppe has four.
Terrain drySteppe() {
    Terrain t = steppe();
    t.low = QColor(212, 190, 138);
    t.high = QColor(226, 206, 156);
    t.dry = QColor(232, 214, 170);
    t.crops = {QColor(222, 196, 132), QColor(206, 180, 120), QColor(196, 176, 112),
               QColor(234, 212, 158)};
    t.fieldGround = QColor(196, 176, 124);
    t.wood = QColor(128, 136, 80);
    t.woodDark = QColor(88, 96, 56);
    t.woodLight = QColor(150, 156, 96);
    t.contour = QColor(150, 100, 50, 80);
    t.roofs = {QColor(190, 170, 136), QColor(170, 150, 120), QColor(180, 120, 86)};
    return t;
}

// Built from Terrain's defaults. It sets road, street, water and other fields the summer palettes
// leave at their defaults, and it is the only one here to set snowyWoods.
Terrain winter() {
    Terrain t;
    t.low = QColor(232, 236, 240);
    t.high = QColor(246, 248, 250);
    t.dry = QColor(222, 226, 228);
    t.grain = QColor(0, 0, 0, 70);
    t.relief = 0.75;
    t.contourStep = 0.05;
    t.contour = QColor(120, 140, 170, 80);
    t.crops = {QColor(240, 242, 244), QColor(234, 237, 240), QColor(246, 247, 248),
               QColor(230, 232, 234)};
    t.fieldGround = QColor(214, 214, 210);
    t.wood = QColor(58, 84, 70);
    t.woodDark = QColor(34, 54, 46);
    t.woodLight = QColor(84, 110, 92);
    t.snowyWoods = true;
    t.road = QColor(206, 188, 160);
    t.roadCasing = QColor(80, 68, 56);
    t.track = QColor(110, 96, 80);
    t.street = QColor(214, 210, 204);
    t.builtUp = QColor(218, 216, 212);
    t.roofs = {QColor(236, 238, 240), QColor(214, 216, 220), QColor(150, 120, 100)};
    t.flatRoof = QColor(170, 170, 172);
    t.water = QColor(150, 180, 204);
    t.waterEdge = QColor(90, 120, 150);
    // Mostly opaque white, alpha 220 of 255.
    t.halo = QColor(255, 255, 255, 220);
    return t;
}

// The only palette here that sets snowLine and snow. Its relief of 0.95 is the highest shown.
Terrain alpine() {
    Terrain t;
    t.low = QColor(128, 160, 96);
    t.high = QColor(150, 140, 120);
    t.dry = QColor(160, 166, 110);
    t.grain = QColor(0, 0, 0, 120);
    t.relief = 0.95;
    t.contourStep = 0.05;
    t.contour = QColor(110, 80, 50, 80);
    t.snowLine = 0.7;
    t.snow = QColor(244, 246, 250);
    t.crops = {QColor(170, 190, 110), QColor(150, 180, 100), QColor(196, 196, 130)};
    t.fieldGround = QColor(128, 156, 92);
    t.wood = QColor(56, 96, 62);
    t.woodDark = QColor(32, 64, 42);
    t.woodLight = QColor(80, 120, 76);
    t.roofs = {QColor(150, 120, 96), QColor(120, 110, 100), QColor(168, 90, 66)};
    t.water = QColor(120, 180, 210);
    return t;
}

// Adds a contour step of 0.06 and its colour, which summerFarmland leaves at their defaults.
Terrain forest() {
    Terrain t = summerFarmland();
    t.low = QColor(116, 146, 86);
    t.high = QColor(140, 160, 100);
    t.dry = QColor(150, 156, 100);
    t.wood = QColor(62, 104, 54);
    t.woodDark = QColor(34, 66, 34);
    t.woodLight = QColor(90, 130, 66);
    t.crops = {QColor(168, 184, 110), QColor(190, 190, 120), QColor(150, 170, 96)};
    t.relief = 0.6;
    t.contourStep = 0.06;
    t.contour = QColor(100, 80, 40, 55);
    return t;
}

// A relief of 0.25, the lowest shown. It keeps summerFarmland's crops and roofs.
Terrain city() {
    Terrain t = summerFarmland();
    t.low = QColor(170, 176, 150);
    t.high = QColor(180, 182, 160);
    t.dry = QColor(186, 180, 156);
    t.relief = 0.25;
    t.street = QColor(214, 210, 200);
    t.builtUp = QColor(190, 184, 172);
    t.flatRoof = QColor(156, 150, 144);
    t.water = QColor(104, 150, 186);
    return t;
}

// The only palette here that sets shore.
Terrain coast() {
    Terrain t = summerFarmland();
    t.low = QColor(190, 190, 140);
    t.high = QColor(206, 198, 150);
    t.dry = QColor(214, 204, 160);
    t.water = QColor(86, 146, 196);
    t.waterEdge = QColor(40, 84, 130);
    t.shore = QColor(232, 218, 170);
    t.street = QColor(224, 218, 204);
    t.builtUp = QColor(204, 194, 176);
    t.flatRoof = QColor(176, 158, 140);
    t.crops = {QColor(214, 200, 130), QColor(200, 196, 120), QColor(180, 186, 110),
               QColor(226, 212, 150)};
    t.fieldGround = QColor(160, 166, 108);
    return t;
}

} // namespace assetgen
