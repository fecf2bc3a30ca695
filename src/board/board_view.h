#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class QMimeData;

namespace kelvarn {

class Board;

// The widget that shows `picMap`. It lives inside the viewport frame
// `fraMap` (its parent), takes the board's size, repaints only what the board
// reports as changed, hands pointer events to the board in board pixels and
// accepts class icons dropped from the palette.
//
// Ctrl with the left button drags the board inside its frame: the board
// follows the pointer while both are held and is brought back to cover the
// frame afterwards. Every other pointer move also keeps it in the frame, as
// does a change of the frame's size.
class BoardView : public QWidget {
    Q_OBJECT
  public:
    BoardView(Board& board, QWidget* frame);

    // Moves the board back so that it covers its frame.
    void KeepMapInFrame();
    bool isMovingBoard() const { return m_moving; }

    // The board pixel under a pointer position. On a screen that scales the
    // window, one screen pixel lies inside one board pixel, and the position
    // carries the fraction where it lies; it belongs to the pixel it is in,
    // never to the next one, so a stroke lands where it shows and where a
    // peer at any scale draws it.
    static QPoint boardPixel(QPointF position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followBoard(QSize size);

    Board& m_board;
    bool m_moving = false;
    // Everything drawn since the last paint, as one rectangle.
    QRect m_dirty;
    QPoint m_grab; // where the board was grabbed, in board pixels
};

} // namespace kelvarn
