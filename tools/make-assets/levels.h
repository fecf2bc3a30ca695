#pragma once

#include "mapkit.h"

#include <QImage>

// One function per level map; each lays out its country by hand over terrain
// grown from the level's name.
namespace assetgen {

// Palettes of the kinds of country the levels lie in.
Terrain summerFarmland();
Terrain steppe();
Terrain drySteppe();
Terrain winter();
Terrain alpine();
Terrain forest();
Terrain city();
Terrain coast();

QImage drawArad();
QImage drawBaksanValley();
QImage drawBarashka();
QImage drawBasovka();
QImage drawBondarevo();
QImage drawHedgehog();
QImage drawKonigsPlatz();
QImage drawKrasnyiOktyabr();
QImage drawKaukasus();
QImage drawLyesKrovy();
QImage drawOdessa();
QImage drawOgledow();
QImage drawRakowice();
QImage drawStalingradKessel();
QImage drawBlackDayJuly();
QImage drawOrel();

} // namespace assetgen
