#pragma once

// Where an item falls on a board. Every board draws the same items the same
// way, and the host's story orders them by what they cover, so both read
// these rules here rather than keep copies of their own.

#include "wire/messages.h"

#include <QPoint>
#include <QRect>

namespace kelvarn::wire::geometry {

// The pen is 2 pixels wide: a dot fills the 2 x 2 square from (x, y), and a
// line is that square stamped at every pixel of the one-pixel line from the
// current point to its end.
inline constexpr int kPenWidth = 2;
// The eraser restores the clean map in this square, centred on its point.
inline constexpr int kEraserSize = 20;
// A marker is a picture of this size, centred on its point.
inline constexpr int kMarkerSize = 18;
// A class icon is stamped from the staging square of this size, centred on
// its point.
inline constexpr int kClassIconSize = 20;

// The square of `side` pixels centred on `p` as the board places it (the
// centre rounds towards the bottom right for an even side).
QRect centredSquare(QPoint p, int side);

// The board's current point after an item: a dot and a line end there; the
// others leave it where it was.
QPoint currentPointAfter(const BoardItem& item, QPoint current);

// The pixels an item can change on a board whose current point is `current`
// (only a line starts there), one pixel more on every side than it draws.
QRect footprint(const BoardItem& item, QPoint current);

// What a class icon stamps: its own class's icon, a blank square ("NA"), or,
// for a code of no known class, whatever icon the board staged last, so such
// an icon depends on the icon before it.
enum class Staging { OwnIcon, Blank, LastStaged };
Staging stagingOf(const ClassIcon& icon);

} // namespace kelvarn::wire::geometry
