#include "board/board.h"

#include "board/markers.h"
#include "common/events.h"
#include "session/link.h"
#include "session/packets.h"
#include "common/platform.h"
#include "common/units.h"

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
    // The staging square shows the window background until an icon is staged.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_stagingBackground = toBgr(QGuiApplication::palette().color(QPalette::Window));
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
    return m_zoomText == QLatin1String("1x") ? m_eraseGuide : m_zoom;
}

bool Board::isHost() const {
    return m_link.role() == QLatin1String("Host");
}

void Board::showChange(QRect r) {
    if (!r.isEmpty())
        emit changed(r);
}

void Board::setZoomText(const QString& text) {
    if (m_zoomText == text)
        return;
    m_zoomText = text;
    emit zoomTextChanged(text);
}

// Gives `picMap` a new picture: everything drawn is gone and the window lays
// itself out again for the board's size.
void Board::resetBoardTo(const QImage& picture) {
    m_map.setPicture(picture);
    emit changed(m_map.rect());
    emit boardResized(m_map.size());
}

// ---------------------------------------------------------------- resets

bool Board::setMapPicture(const QImage& picture) {
    if (picture.isNull())
        return false;
    m_eraseGuide.setPicture(picture);
    setZoomText(QStringLiteral("1x"));
    resetBoardTo(picture);
    return true;
}

bool Board::loadPicture(const QImage& board, const QImage& eraseGuide) {
    if (board.isNull())
        return false;
    const QImage guide = eraseGuide.isNull() ? board : eraseGuide;
    // Only a board that really is its clean picture at double size counts as
    // zoomed; anything else is shown at 1x, so the eraser restores the
    // matching spot of the clean picture.
    static constexpr int kZoomedWidth = 1328;
    const int factor = board.width() == kZoomedWidth && guide.width() * 2 == kZoomedWidth ? 2 : 1;
    m_eraseGuide.setPicture(guide);
    m_zoom.setPicture(factor == 1 ? guide : stretchedImage(guide, guide.size() * factor));
    setZoomText(factor == 2 ? QStringLiteral("2x") : QStringLiteral("1x"));
    resetBoardTo(board);
    return true;
}

// ---------------------------------------------------------------- pointer

void Board::eraseAt(QPoint p) {
    const QPoint topLeft = p - QPoint(kEraserSize / 2, kEraserSize / 2);
    showChange(m_map.copyFrom(cleanBoard().image(), QRect(topLeft, QSize(kEraserSize, kEraserSize)),
                              topLeft));
}

void Board::picMap_MouseDown(int button, int shift, QPoint p) {
    if (button != pointer::kLeft || startsBoardMove(button, shift))
        return;
    if (m_boardLocked)
        return; // somebody is drawing a stroke

    QByteArray packet;
    if (m_tool == Tool::Eraser) {
        eraseAt(p);
        packet = packets::erase(p.x(), p.y());
    } else {
        showChange(m_map.plot(p, toolColour(m_tool)));
        letEventsRun();
        // The colour is read again: it may have changed meanwhile.
        packet = packets::strokePoint(toolColour(m_tool), p.x(), p.y());
    }
    m_link.SendToAllPeers(packet);

    m_boardLocked = true;
    m_drawing = true;
    RequestDrawLock();
    letEventsRun();
}

void Board::picMap_MouseMove(int buttons, int, QPoint p) {
    if (!(m_boardLocked && m_drawing && buttons == pointer::kLeft))
        return;
    ++m_moveCount;
    const bool erasing = m_tool == Tool::Eraser;
    if (erasing)
        eraseAt(p);
    else
        showChange(m_map.lineTo(p, toolColour(m_tool)));
    if (m_moveCount > kMoveThreshold) {
        m_moveCount = 0;
        m_link.SendToAllPeers(erasing ? packets::erase(p.x(), p.y())
                                      : packets::strokeLine(toolColour(m_tool), p.x(), p.y()));
    }
}

void Board::picMap_MouseUp(int button, int, QPoint p) {
    if (button == pointer::kRight) {
        placeMarker(p);
        return;
    }
    if (button != pointer::kLeft || !(m_boardLocked && m_drawing))
        return;
    m_boardLocked = false;
    m_drawing = false;
    ReleaseDrawLock();
    letEventsRun();
}

// ---------------------------------------------------------------- received items

void Board::handleWelcomePiece(const QByteArray& piece) {
    if (isHost())
        return; // a peer may not welcome the host
    emit welcomeReceived(packets::decode(packets::field(piece, 1)),
                         packets::decode(packets::field(piece, 2)));
    // The welcome comes with a clean drawing layer.
    showChange(m_map.resetLayer());
}

void Board::handleStatusPiece(const QByteArray& piece) {
    if (isHost())
        return; // nor tell it its own status
    emit statusReceived(packets::decode(packets::field(piece, 1)) + QStringLiteral("++"));
}

void Board::SplitAndHandleItems(const QByteArray& read, int slot) {
    if (!read.contains(packets::kTerminator)) {
        RenderBoardItem(read);
        return;
    }
    handlePieces(read, slot, PieceReceiver::Items);
}

void Board::handlePieces(const QByteArray& read, int slot, PieceReceiver receiver) {
    // Both receivers that take reads apart pass lock, welcome and status
    // pieces on alike; the item receiver draws every other piece, the lock
    // receiver only strokes, and lets events run between pieces.
    for (const QByteArray& piece : packets::terminatedPieces(read)) {
        const char kind = piece.isEmpty() ? '\0' : piece[0];
        if (kind == 'B')
            handleLockPiece(piece, slot);
        else if (kind == 'X')
            handleWelcomePiece(piece);
        else if (kind == 'S')
            handleStatusPiece(piece);
        else if (receiver == PieceReceiver::Items || kind == 'P' || kind == 'L')
            RenderBoardItem(piece);
        if (receiver == PieceReceiver::Lock)
            letEventsRun();
    }
}

void Board::handleDrawingRead(const QByteArray& read, int slot) {
    if (!read.isEmpty() && packets::isDrawingKind(read[0]))
        SplitAndHandleItems(read, slot);
}

void Board::RenderBoardItem(const QByteArray& piece) {
    if (!m_link.isLive())
        return;
    const auto item = packets::parseBoardItem(piece);
    if (!item)
        return;
    const QPoint p(item->x, item->y);
    const auto colour = std::uint32_t(item->colour);
    using Kind = packets::BoardItem::Kind;
    switch (item->kind) {
    case Kind::Erase:
        eraseAt(p);
        break;
    case Kind::Point:
        showChange(m_map.plot(p, colour));
        break;
    case Kind::Line:
        showChange(m_map.lineTo(p, colour));
        break;
    case Kind::Marker:
        renderMarker(item->tag, colour, p);
        break;
    case Kind::ClassIcon:
        renderClass(item->tag, p);
        break;
    }
}

} // namespace kelvarn
