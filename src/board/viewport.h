#pragma once

#include <QPoint>
#include <QSize>

namespace kelvarn {

// Where the board's top-left corner must go inside its frame so that the
// board covers the frame: never right of or below the frame's top left, and
// never leaving a gap at the right or bottom. A board smaller than the frame
// ends up against the frame's right and bottom edges (the last two rules
// win). Pure, so the rule can be checked as a table.
constexpr QPoint KeepMapInFrame(QSize frame, QSize board, QPoint topLeft) {
    int left = topLeft.x();
    int top = topLeft.y();
    if (left > 0)
        left = 0;
    if (top > 0)
        top = 0;
    if (left + board.width() < frame.width())
        left = frame.width() - board.width();
    if (top + board.height() < frame.height())
        top = frame.height() - board.height();
    return QPoint(left, top);
}

} // namespace kelvarn
