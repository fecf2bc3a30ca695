#include "wire/framer.h"

#include "wire/kinds.h"

#include <utility>

namespace kelvarn::wire {

bool beginsNewPacket(const QByteArray& arrival) {
    if (arrival.size() < 2)
        return false;
    const Kind* kind = kindOf(arrival[0]);
    if (!kind || arrival[1] != kind->separator)
        return false;
    return !kind->terminated || arrival.contains(kTerminator);
}

std::vector<QByteArray> Framer::feed(const QByteArray& arrival) {
    std::vector<QByteArray> out;
    m_reported = 0;
    if (arrival.isEmpty())
        return out;
    if (m_skipping) {
        // The tail of a discarded oversized packet: drop it until something
        // that looks like a packet of its own comes along.
        if (!beginsNewPacket(arrival))
            return out;
        m_skipping = false;
    }
    const bool fresh = beginsNewPacket(arrival);
    if (!m_pendingOpen && !m_lastOpen.isEmpty() && m_buffer.isEmpty() && !fresh) {
        // The late rest of the packet flushed last: it goes on from there.
        m_continued = m_lastOpen.size();
        m_buffer = std::exchange(m_lastOpen, QByteArray());
        m_pendingOpen = true;
    }
    m_lastOpen.clear();
    if (m_pendingOpen) {
        if (fresh) {
            out.push_back(m_buffer);
            m_buffer.clear();
            m_pendingOpen = false;
            m_reported = std::exchange(m_continued, 0);
        } else {
            m_buffer += arrival;
            if (m_buffer.size() > kMaxBuffer)
                discard();
            return out;
        }
    }
    m_buffer += arrival;
    drain(out);
    return out;
}

void Framer::drain(std::vector<QByteArray>& out) {
    // The packets are cut out at a moving offset and the buffer shortened
    // once, so an arrival of many small packets costs no more than its size.
    qsizetype at = 0;
    while (at < m_buffer.size()) {
        const char kind = m_buffer[at];
        if (isTerminatedKind(kind)) {
            const qsizetype end = m_buffer.indexOf(kTerminator, at);
            if (end < 0)
                break;
            out.push_back(m_buffer.mid(at, end + kTerminator.size() - at));
            at = end + kTerminator.size();
        } else if (isUnterminatedKind(kind)) {
            m_pendingOpen = true;
            break;
        } else {
            out.push_back(m_buffer.mid(at));
            at = m_buffer.size();
        }
    }
    m_buffer.remove(0, at);
    if (m_buffer.size() > kMaxBuffer)
        discard();
}

void Framer::discard() {
    m_buffer.clear();
    m_lastOpen.clear();
    m_continued = 0;
    m_reported = 0;
    m_pendingOpen = false;
    m_skipping = true;
    ++m_discards;
}

std::optional<QByteArray> Framer::flush() {
    if (!m_pendingOpen)
        return std::nullopt;
    QByteArray packet = std::exchange(m_buffer, QByteArray());
    m_pendingOpen = false;
    m_reported = std::exchange(m_continued, 0);
    m_lastOpen = packet;
    return packet;
}

void Framer::reset() {
    m_buffer.clear();
    m_lastOpen.clear();
    m_continued = 0;
    m_reported = 0;
    m_pendingOpen = false;
    m_skipping = false;
}

} // namespace kelvarn::wire
