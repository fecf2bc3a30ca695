#pragma once

// Where the program's own windows open, in screen pixels of frame geometry.

#include <QRect>

namespace kelvarn {

// `r` moved the least distance that puts it inside `area`, as far as it fits;
// one larger than the area keeps to its top left corner.
QRect keptInside(QRect r, QRect area);

// Where a window whose frame is `frame` big goes beside the window whose
// frame is `owner`, on the screen area `screen`: right of it, below, left of
// it or above it, lined up with the owner's top or left edge and slid along
// it to stay on the screen; the first side that leaves the owner wholly
// uncovered, or else the one that covers the least of it.
QPoint besideWindow(QRect owner, QSize frame, QRect screen);

} // namespace kelvarn
