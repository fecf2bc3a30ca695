/*
 * Drives a real board from classic-protocol reads the way a receiver of that protocol does. Each
 * read on the drawing connection goes to the item splitter, and each read on the control
 * connection is routed by its first letter. The constructor wires both connections' read
 * callbacks, and join opens only the control connection. The status "Connected++" sends the user
 * name and only then opens the drawing connection, so drawing reads can only follow it. Anything
 * that could not be acted on is appended to lost.
 */
#include "classic_client.h"

#include "maps/catalogue.h"
#include "wire/messages.h"
#include "wire/text.h"

namespace kelvarn::test {

ClassicClient::ClassicClient() {
    m_link.sessionRole = Role::Client;
    m_map = QStringLiteral("Odessa");
    // When the catalogue has no picture for the map, the board starts with an empty image.
    m_board.setMapPicture(catalogueMap(m_map).value_or(QImage()));
    m_peer.control.onRead = [this](const QByteArray& read) { control(read); };
    m_peer.drawing.onRead = [this](const QByteArray& read) { readDrawing(read); };
}

void ClassicClient::join(quint16 controlPort, quint16 drawPort, const QString& name) {
    m_name = name;
    m_drawPort = drawPort;
    // Only the control connection opens here; the drawing port is kept for status() to open after
    // "S:Connected++".
    m_peer.control.open(controlPort);
}

void ClassicClient::readDrawing(const QByteArray& read) {
    if (QByteArrayView("PLE").contains(read[0]))
        pieces(read, false);
    else
        lost << read;
}

void ClassicClient::control(const QByteArray& read) {
    switch (read[0]) {
    case 'S':
        status(wire::field(read, 1));
        break;
    case 'X':
        welcome(read);
        break;
    case 'I':
    case 'G':
        pieces(read, false);
        break;
    case 'B':
        pieces(read, true);
        break;
    case 'O':
        m_board.clear();
        // The board is cleared whatever follows; in a longer read, everything after its first
        // three bytes is recorded as lost.
        if (read != "O++")
            lost << read.mid(3);
        break;
    case 'Z': {
        // The number at the start of the second field, whatever follows it.
        const QByteArray f = wire::field(read, 1);
        m_board.ApplyZoom(wire::leadingNumber(f));
        // The zoom is applied even then; the read is also recorded as lost when anything besides
        // the bare number sits in that field.
        if (QByteArray::number(wire::leadingNumber(f)) != f)
            lost << read;
        break;
    }
    case 'M': {
        const QString map = wire::decodeText(wire::field(read, 1));
        const auto picture = catalogueMap(map);
        if (!picture) {
            lost << read; // "Map not found."
        } else if (map != m_map) {
            m_board.setMapPicture(*picture);
            m_map = map;
        } else if (m_board.zoomFactor() != 1) {
            m_board.ApplyZoom(1);
        }
        break;
    }
    case 'C':
        chat << wire::decodeText(read.mid(2));
        break;
    case 'U':
    case 'N':
    case 'D':
    case 'R':
    case 'W':
        break; // the roster and leaving: nothing on the board
    default:
        lost << read; // "Data Error"
        break;
    }
}

void ClassicClient::welcome(const QByteArray& packet) {
    const QString map = wire::decodeText(wire::field(packet, 1));
    const QByteArray zoom = wire::field(packet, 2);
    if (map != m_map) {
        if (const auto picture = catalogueMap(map)) {
            m_board.setMapPicture(*picture);
            m_map = map;
        } else {
            lost << packet;
        }
    }
    // Only the first character of the zoom field is taken as the number; an empty field gives 0.
    const int factor = zoom.isEmpty() ? 0 : wire::leadingNumber(zoom.left(1));
    // The zoom is applied only when the field's first two bytes differ from the encoded text of
    // the board's current factor.
    if (zoom.left(2) != wire::encodeText(wire::zoomText(m_board.zoomFactor())))
        m_board.ApplyZoom(factor);
    // The one coalescing the dispatcher expects: the welcome and the status.
    if (zoom.endsWith("++S"))
        status(wire::field(packet, 3));
    else if (packet.indexOf("++") + 2 != packet.size())
        lost << packet.mid(packet.indexOf("++") + 2);
}

void ClassicClient::status(const QByteArray& token) {
    if (token == "Connected++") {
        m_connected = true;
        m_link.live = true;
        // The name goes out before the drawing connection opens, matching a classic client's
        // order.
        m_peer.control.send(wire::UserName{m_name}.encode());
        m_peer.drawing.open(m_drawPort);
    } else if (token == "Disconnected++") {
        m_connected = false;
        m_goodbye = true;
        m_link.live = false;
    } else {
        lost << "S:" + token;
    }
}

void ClassicClient::pieces(const QByteArray& read, bool lockOnly) {
    // Only the pieces before the last "++" are handled; a read with no "++" is rendered whole, or
    // lost on the lock path.
    const qsizetype last = read.lastIndexOf("++");
    if (last < 0) {
        if (lockOnly)
            lost << read;
        else
            render(read);
        return;
    }
    qsizetype at = 0;
    while (at < last) {
        const qsizetype end = read.indexOf("++", at);
        // The piece excludes its "++", so the lock, welcome and status handlers get it appended
        // back.
        const QByteArray piece = read.mid(at, end - at);
        at = end + 2;
        switch (piece.isEmpty() ? '\0' : piece[0]) {
        case 'B':
            if (const auto lock = wire::Lock::decode(piece + "++"))
                m_board.ApplyLock(lock->locked);
            break;
        case 'X':
            if (!lockOnly) {
                welcome(piece + "++");
                break;
            }
            lost << piece;
            break;
        case 'S':
            if (!lockOnly) {
                status(wire::field(piece, 1) + "++");
                break;
            }
            lost << piece;
            break;
        default:
            // On the lock path only B, P and L pieces are acted on; every other piece is lost.
            if (!lockOnly || piece.startsWith('P') || piece.startsWith('L'))
                render(piece);
            else
                lost << piece;
            break;
        }
    }
    // For "P1++L2++x", last is 6, the pieces "P1" and "L2" are rendered, and "x" is lost.
    if (last + 2 < read.size())
        lost << read.mid(last + 2);
}

void ClassicClient::render(const QByteArray& piece) {
    // A piece that does not decode as a board item is recorded as lost.
    if (const auto item = wire::decodeItem(piece))
        m_board.RenderBoardItem(*item);
    else
        lost << piece;
}

} // namespace kelvarn::test
