#include "board/board.h"

#include "board/markers.h"
#include "common/events.h"
#include "common/platform.h"
#include "common/units.h"
#include "session/link.h"

#include <QGuiApplication>
#include <QPalette>

namespace kelvarn {

Board::Board(SessionLink& link, QObject* parent) : QObject(parent), m_link(link) {
    for (Tool t : {Tool::Attack, Tool::Defend}) {
        Marker& m = marker(t);
        m.picture = markerPicture(t, 0x00FFFFFF);
        m.transfer = m.picture;
        m.mask = markerMask(t);
        m.colour =
            TintPicture(m.picture, t == Tool::Attack ? kStartAttackColour : kStartDefendColour);
    }
    // The staging square shows the text-area background (white in most
    // themes) until an icon is staged: "no class" on the board is a plain
    // white square rather than a grey one.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_stagingBackground = toBgr(QGuiApplication::palette().color(QPalette::Base));
    m_varClass = QImage(kClassIconSize, kClassIconSize, Canvas::kFormat);
    m_varClass.fill(bgrToRgb(m_stagingBackground));
}

void Board::setPlatform(Platform* platform) {
    if (platform)
        m_click = [platform] { platform->playClick(); };
    else
        m_click = nullptr;
}

const Canvas& Board::cleanBoard() const {
    return m_zoomFactor == 1 ? m_eraseGuide : m_zoom;
}

bool Board::isHost() const {
    return m_link.role() == Role::Host;
}

void Board::showChange(QRect r) {
    if (!r.isEmpty())
        emit changed(r);
}

void Board::setZoom(int factor) {
    if (m_zoomFactor == factor)
        return;
    m_zoomFactor = factor;
    emit zoomChanged(factor);
}

// Gives `picMap` a new picture: everything drawn is gone and the window lays
// itself out again for the board's size.
void Board::resetBoardTo(const QImage& picture) {
    m_map.setPicture(picture);
    emit wiped();
    emit changed(m_map.rect());
    emit boardResized(m_map.size());
}

// ---------------------------------------------------------------- resets

bool Board::setMapPicture(const QImage& picture) {
    if (picture.isNull())
        return false;
    m_eraseGuide.setPicture(picture);
    setZoom(1);
    resetBoardTo(picture);
    return true;
}

bool Board::loadPicture(const QImage& board, const QImage& eraseGuide) {
    if (board.isNull())
        return false;
    const QImage guide = eraseGuide.isNull() ? board : eraseGuide;
    const int factor = loadedZoom(board.size(), guide.size());
    m_eraseGuide.setPicture(guide);
    m_zoom.setPicture(factor == 1 ? guide : stretchedImage(guide, guide.size() * factor));
    setZoom(factor);
    resetBoardTo(board);
    return true;
}

int Board::loadedZoom(QSize board, QSize eraseGuide) {
    return board.width() == 2 * kMapWidth && eraseGuide.width() == kMapWidth ? 2 : 1;
}

// ---------------------------------------------------------------- pointer

void Board::eraseAt(QPoint p) {
    const QPoint topLeft = p - QPoint(kEraserSize / 2, kEraserSize / 2);
    showChange(m_map.copyFrom(cleanBoard().image(), QRect(topLeft, QSize(kEraserSize, kEraserSize)),
                              topLeft));
}

void Board::press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint p) {
    if (button != Qt::LeftButton || startsBoardMove(button, modifiers))
        return;
    if (m_lock.refusesStrokes())
        return; // somebody is drawing a stroke

    wire::BoardItem item;
    if (m_tool == Tool::Eraser) {
        eraseAt(p);
        item = wire::Erase{p.x(), p.y()};
    } else {
        showChange(m_map.plot(p, toolColour(m_tool)));
        letEventsRun();
        // The colour is read again: it may have changed meanwhile.
        item = wire::StrokePoint{toolColour(m_tool), p.x(), p.y()};
    }
    m_link.sendItemToEveryone(item);

    m_lock.beginStroke();
    RequestDrawLock();
    letEventsRun();
}

void Board::drag(Qt::MouseButtons buttons, Qt::KeyboardModifiers, QPoint p) {
    // The left button alone of the three: a right or middle button held with
    // it stops the stroke drawing until it is let go; side buttons do not
    // count.
    constexpr Qt::MouseButtons counted = Qt::LeftButton | Qt::RightButton | Qt::MiddleButton;
    if (!(m_lock.ownStroke() && (buttons & counted) == Qt::LeftButton))
        return;
    ++m_moveCount;
    const bool erasing = m_tool == Tool::Eraser;
    if (erasing)
        eraseAt(p);
    else
        showChange(m_map.lineTo(p, toolColour(m_tool)));
    if (m_moveCount > kMoveThreshold) {
        m_moveCount = 0;
        if (erasing)
            m_link.sendItemToEveryone(wire::Erase{p.x(), p.y()});
        else
            m_link.sendItemToEveryone(wire::StrokeLine{toolColour(m_tool), p.x(), p.y()});
    }
}

void Board::release(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint p) {
    if (button == Qt::RightButton) {
        placeMarker(p);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // A stroke that another's release already ended still owes the host the
    // release of its request.
    if (!m_lock.endStroke() && !m_lock.owesRelease())
        return;
    ReleaseDrawLock();
    letEventsRun();
}

// ---------------------------------------------------------------- received items

void Board::RenderBoardItem(const wire::BoardItem& item) {
    if (!m_link.isLive())
        return;
    std::visit(wire::Overloaded{[this](const wire::Erase& i) {
                                    eraseAt({i.x, i.y});
                                },
                                [this](const wire::StrokePoint& i) {
                                    showChange(m_map.plot({i.x, i.y}, i.colour));
                                },
                                [this](const wire::StrokeLine& i) {
                                    showChange(m_map.lineTo({i.x, i.y}, i.colour));
                                },
                                [this](const wire::Marker& i) {
                                    renderMarker(i.kind, i.colour, {i.x, i.y});
                                },
                                [this](const wire::ClassIcon& i) {
                                    renderClass(i.code, {i.x, i.y});
                                }},
               item);
}

} // namespace kelvarn
