#include "board/board.h"

#include "session/link.h"
#include "session/packets.h"

namespace kelvarn {

namespace {
// Board coordinates travel as signed 16-bit numbers, so a board may not grow
// past that.
constexpr int kMaxBoardSide = 32767;
} // namespace

int Board::zoomFactor() const {
    const int factor = packets::leadingNumber(m_zoomText.toLatin1());
    return factor > 0 ? factor : 1;
}

void Board::ApplyZoom(int factor) {
    if (factor != 1 && factor != 2)
        return;
    if (factor == 2) {
        const QSize size = m_eraseGuide.size() * factor;
        if (size.width() > kMaxBoardSide || size.height() > kMaxBoardSide)
            return;
        const QImage zoomed = stretchedImage(m_eraseGuide.image(), size);
        if (zoomed.isNull() && !m_eraseGuide.isNull())
            return; // no memory for it: keep the board as it is
        m_zoom.setPicture(zoomed);
    }
    setZoomText(QString::number(factor) + QLatin1Char('x'));
    // `picZoom` is left alone at factor 1: nothing reads it at "1x".
    resetBoardTo(factor == 1 ? m_eraseGuide.picture() : m_zoom.picture());
    emit zoomApplied(factor);
    if (isHost())
        m_link.sendToPeers(packets::zoom(factor));
}

void Board::cboZoom_Click(const QString& text) {
    ApplyZoom(packets::leadingNumber(text.toLatin1()));
}

void Board::handleZoomPacket(const QByteArray& packet) {
    const auto factor = packets::toInt16(packets::field(packet, 1));
    if (factor)
        ApplyZoom(*factor);
}

void Board::imgClear_Click() {
    if (m_zoomText != QLatin1String("1x")) {
        // The board keeps its size and its place in the frame.
        showChange(m_map.stretchFrom(m_eraseGuide.image(), m_eraseGuide.rect(), m_map.rect()));
    } else {
        const QSize before = m_map.size();
        m_map.setPicture(m_eraseGuide.picture());
        emit changed(m_map.rect());
        if (m_map.size() != before)
            emit boardResized(m_map.size());
    }
    if (isHost())
        m_link.sendToPeers(packets::clear());
}

} // namespace kelvarn
