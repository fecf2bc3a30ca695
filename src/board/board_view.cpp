/*
 * Shows the board's canvas inside its frame and repaints only the rectangles the board reports as
 * changed. Presses, moves and releases go to the board in board pixels, and class-icon drops go to
 * Board::dropClass. A press that Board::startsBoardMove accepts instead starts moving mode. In
 * moving mode the widget itself follows the pointer, and the mode ends at the left button's
 * release. The frame's resize events reach the widget through the event filter installed in the
 * constructor.
 */
#include "board/board_view.h"

#include "board/board.h"
#include "board/class_palette.h"
#include "board/viewport.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

namespace kelvarn {

BoardView::BoardView(Board& board, QWidget* frame) : QWidget(frame), m_board(board) {
    // paintEvent fills every part of its region itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    // Moves without a button also keep the board in its frame.
    setMouseTracking(true);
    if (frame)
        frame->installEventFilter(this);
    // One rectangle for everything drawn until the next paint: a board that
    // takes in a run of items (a newcomer's replay brings thousands in a turn)
    // spent ten times longer joining their small regions than painting.
    connect(&m_board, &Board::changed, this, [this](const QRect& r) {
        // paintEvent resets m_dirty, so the rectangle grows only between two paints.
        m_dirty = m_dirty.united(r);
        update(m_dirty);
    });
    connect(&m_board, &Board::boardResized, this, &BoardView::followBoard);
    // The board's current size is taken at once, because boardResized reports only later changes.
    followBoard(m_board.picMap().size());
}

void BoardView::followBoard(QSize size) {
    resize(size);
    update();
    KeepMapInFrame();
}

void BoardView::KeepMapInFrame() {
    if (!parentWidget())
        return;
    move(kelvarn::KeepMapInFrame(parentWidget()->size(), size(), pos()));
}

bool BoardView::eventFilter(QObject* watched, QEvent* event) {
    // A frame resize during a board drag is ignored, and the release puts the board back. The
    // event is still passed on, never consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize && !m_moving)
        KeepMapInFrame();
    return QWidget::eventFilter(watched, event);
}

QPoint BoardView::boardPixel(QPointF position) {
    // This takes the floor, not a truncation. A position of -0.25 is pixel -1, not 0, so a pointer
    // just left of the board stays off it.
    return QPoint(qFloor(position.x()), qFloor(position.y()));
}

void BoardView::paintEvent(QPaintEvent* event) {
    m_dirty = QRect();
    QPainter painter(this);
    const QImage& image = m_board.picMap().image();
    const QRect r = event->rect();
    // The window colour covers any part of the region beyond the image, or the whole region when
    // the image is null.
    painter.fillRect(r, palette().window());
    if (!image.isNull())
        painter.drawImage(r.topLeft(), image, r);
}

void BoardView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = boardPixel(event->position());
    // A board move never reaches the board, so it draws nothing.
    if (Board::startsBoardMove(event->button(), event->modifiers())) {
        m_moving = true;
        m_grab = p;
        return;
    }
    m_board.press(event->button(), event->modifiers(), p);
}

void BoardView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = boardPixel(event->position());
    if (m_moving) {
        // Not kept in the frame while dragged; the release snaps it back.
        if ((event->buttons() & Qt::LeftButton) && (event->modifiers() & Qt::ControlModifier))
            move(mapToParent(p) - m_grab);
        return;
    }
    m_board.drag(event->buttons(), event->modifiers(), p);
    KeepMapInFrame();
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_moving) {
        // Only the left button ends the move. Other releases during it are swallowed.
        if (event->button() == Qt::LeftButton) {
            m_moving = false;
            KeepMapInFrame();
        }
        return;
    }
    m_board.release(event->button(), event->modifiers(), boardPixel(event->position()));
}

void BoardView::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is accepted only when classCodeOfDrop finds a known class code from a source in
    // this application. The copy action matches what the palette's drag offers.
    if (classCodeOfDrop(event->mimeData(), event->source()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void BoardView::dragMoveEvent(QDragMoveEvent* event) {
    if (classCodeOfDrop(event->mimeData(), event->source()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void BoardView::dropEvent(QDropEvent* event) {
    const QString code = classCodeOfDrop(event->mimeData(), event->source());
    // A drop that dropClass refuses is ignored, so the source sees no copy.
    if (code.isEmpty() || !m_board.dropClass(code, boardPixel(event->position()))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace kelvarn
