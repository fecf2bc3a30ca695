#include "board/board.h"

#include "session/link.h"

namespace kelvarn {

void Board::ApplyZoom(int factor) {
    if (factor != 1 && factor != 2)
        return;
    if (factor == 2) {
        const QSize size = m_eraseGuide.size() * factor;
        if (size.width() > wire::kMaxCoordinate || size.height() > wire::kMaxCoordinate)
            return;
        const QImage zoomed = stretchedImage(m_eraseGuide.image(), size);
        if (zoomed.isNull() && !m_eraseGuide.isNull())
            return; // no memory for it: keep the board as it is
        m_zoom.setPicture(zoomed);
    }
    setZoom(factor);
    // `picZoom` is left alone at factor 1: nothing reads it at "1x".
    resetBoardTo(factor == 1 ? m_eraseGuide.picture() : m_zoom.picture());
    if (isHost())
        m_link.announceToPeers(wire::Zoom{factor});
}

void Board::zoomTo(const QString& text) {
    ApplyZoom(wire::zoomFactor(text));
}

void Board::clear() {
    if (m_zoomFactor != 1) {
        // The board keeps its size and its place in the frame.
        showChange(m_map.stretchFrom(m_eraseGuide.image(), m_eraseGuide.rect(), m_map.rect()));
        emit wiped();
    } else {
        const QSize before = m_map.size();
        m_map.setPicture(m_eraseGuide.picture());
        emit wiped();
        emit changed(m_map.rect());
        if (m_map.size() != before)
            emit boardResized(m_map.size());
    }
    if (isHost())
        m_link.announceToPeers(wire::Clear{});
}

} // namespace kelvarn
