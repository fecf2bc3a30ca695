/*
 * Keeps chat packets in arrival order, each tagged with its source slot, along with a running byte
 * total. add and extend grow the store, and trim drops the oldest lines until the count and the
 * byte total are both within bounds.
 */
#include "session/chat_history.h"

#include "wire/messages.h"
#include "wire/text.h"

namespace kelvarn {

void ChatHistory::add(const QByteArray& packet, int from) {
    // A packet larger than the whole byte budget could never be kept, so it is dropped.
    if (packet.size() > kMaxBytes)
        return;
    m_lines.push_back({packet, from});
    m_bytes += packet.size();
    trim();
}

void ChatHistory::extend(int from, const QByteArray& rest) {
    // Searches newest first, so the rest joins the latest line from that slot.
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
        if (it->from != from)
            continue;
        it->packet += rest;
        m_bytes += rest.size();
        trim();
        return;
    }
    // If that slot's line was trimmed away or never came, the rest is wrapped as a Chat packet of
    // its own.
    add(wire::Chat{wire::decodeText(rest)}.encode(), from);
}

void ChatHistory::trim() {
    while (!m_lines.empty() && (m_lines.size() > kMaxLines || m_bytes > kMaxBytes)) {
        m_bytes -= m_lines.front().packet.size();
        m_lines.pop_front();
    }
}

void ChatHistory::clear() {
    m_lines.clear();
    m_bytes = 0;
}

std::vector<QByteArray> ChatHistory::lines() const {
    std::vector<QByteArray> out;
    out.reserve(m_lines.size());
    for (const Line& l : m_lines)
        out.push_back(l.packet);
    return out;
}

} // namespace kelvarn
