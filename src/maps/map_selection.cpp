#include "maps/map_selection.h"

#include "board/board.h"
#include "common/prompts.h"
#include "session/link.h"
#include "wire/messages.h"

namespace kelvarn {

MapSelection::MapSelection(Board& board, SessionLink& link, Prompts& prompts, Lookup lookup,
                           QObject* parent)
    : QObject(parent), m_board(board), m_link(link), m_prompts(prompts),
      m_lookup(std::move(lookup)) {}

void MapSelection::setMapText(const QString& name) {
    if (m_mapText == name)
        return;
    m_mapText = name;
    emit mapTextChanged(name);
}

void MapSelection::notFound() {
    m_prompts.message(QStringLiteral("Error"), QStringLiteral("Map not found."));
}

bool MapSelection::pickMap(const QString& name) {
    const QImage picture = m_lookup(name);
    if (picture.isNull()) {
        notFound();
        return false;
    }
    setMapText(name);
    // The board resets to the picture at "1x" and asks the window to lay
    // itself out and keep the board in its frame.
    m_board.setMapPicture(picture);
    m_link.announceToPeers(wire::MapName{name});
    return true;
}

bool MapSelection::ApplyMap(const QString& name) {
    if (name != m_mapText) {
        const QImage picture = m_lookup(name);
        if (picture.isNull()) {
            notFound();
            return false;
        }
        m_board.setMapPicture(picture);
        setMapText(name);
    } else if (m_board.zoomFactor() != 1) {
        m_board.ApplyZoom(1);
    }
    // The host passes the name on to every peer, the sender included; a
    // client has no peers.
    if (m_link.role() == Role::Host)
        m_link.announceToPeers(wire::MapName{name});
    return true;
}

} // namespace kelvarn
