/*
 * Tracks each welcomed control connection as a Newcomer keyed by control slot, with m_controlOf
 * mapping drawing slots back to control slots. welcomed queues the chat history and holds later
 * chat. drawingAccepted pairs a drawing connection by address and age and starts a Replay of the
 * story on both connections. boardUpToDate then releases the held chat, placed behind the replay's
 * last runs when there is one. While a replay runs, send diverts board-changing packets into it;
 * forget and forgetDrawing drop pairs and schedule their replays for deletion.
 */
#include "session/latecomers.h"

#include "net/channel.h"

#include <QTimer>

namespace kelvarn {

Latecomers::Latecomers(net::Channel& control, net::Channel& drawing, QObject* parent)
    : QObject(parent), m_control(control), m_drawing(drawing) {
    // The clock is read for welcomedAt and for the pairing age checked in drawingAccepted.
    m_clock.start();
}

void Latecomers::clear() {
    // Replays are created with this object as parent and are deleted later, not at once.
    for (auto& [slot, peer] : m_peers)
        if (peer.replay)
            peer.replay->deleteLater();
    m_peers.clear();
    m_controlOf.clear();
    m_chat.clear();
}

void Latecomers::welcomed(int controlSlot) {
    Newcomer& peer = m_peers[controlSlot];
    // A welcome on a slot already present starts its entry over from defaults.
    peer = Newcomer{};
    peer.welcomedAt = m_clock.elapsed();
    // Chat is held before the history is sent, so history and later lines wait together in the
    // outbox.
    m_control.holdChat(controlSlot, true);
    for (const QByteArray& line : m_chat.lines())
        m_control.send(controlSlot, line);
    // A peer without a drawing connection by then gets its history anyway.
    QTimer::singleShot(kChatAloneMs, this, [this, controlSlot] {
        const auto it = m_peers.find(controlSlot);
        // Only a newcomer still without a drawing connection is released here; a paired one waits
        // for its replay's finished signal.
        if (it != m_peers.end() && it->second.drawing == 0)
            boardUpToDate(controlSlot);
    });
}

void Latecomers::boardUpToDate(int controlSlot) {
    const auto it = m_peers.find(controlSlot);
    // The timer, the replay's finish and forgetDrawing can each call this; the flag lets only the
    // first act.
    if (it == m_peers.end() || it->second.boardUpToDate)
        return;
    Newcomer& peer = it->second;
    peer.boardUpToDate = true;
    std::optional<net::Outbox::After> controlAfter;
    if (peer.replay) {
        // What comes after the replay on one connection comes after its
        // last run on the other.
        controlAfter = peer.replay->afterLastRun(1);
        if (controlAfter)
            m_control.queueAfter(controlSlot, *controlAfter);
        if (const auto drawingAfter = peer.replay->afterLastRun(0))
            m_drawing.queueAfter(peer.drawing, *drawingAfter);
    }
    // controlAfter stays empty when there is no replay or it has no last run on the control
    // connection.
    m_control.holdChat(controlSlot, false, controlAfter);
}

bool Latecomers::drawingAccepted(int drawingSlot) {
    const QHostAddress address = m_drawing.peerAddress(drawingSlot);
    const qint64 now = m_clock.elapsed();
    auto best = m_peers.end();
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        const Newcomer& p = it->second;
        if (p.drawing != 0 || now - p.welcomedAt > kPairWindowMs ||
            !m_control.isConnected(it->first) ||
            !m_control.peerAddress(it->first).isEqual(address, QHostAddress::TolerantConversion))
            continue;
        // The oldest welcome wins: control connections from one address welcomed at 1000 ms and
        // 4000 ms give the drawing connection to the first.
        if (best == m_peers.end() || p.welcomedAt < best->second.welcomedAt)
            best = it;
    }
    if (best == m_peers.end())
        return false;
    const int controlSlot = best->first;
    Newcomer& peer = best->second;
    peer.drawing = drawingSlot;
    m_controlOf[drawingSlot] = controlSlot;
    // No stroke to it overtakes a clear, a marker or a zoom sent to it before.
    m_drawing.follow(drawingSlot, m_control, controlSlot);
    auto* replay = new Replay(m_control, controlSlot, m_drawing, drawingSlot, m_story.chapter(),
                              m_story.nextNumber(), peer.resetSince, this);
    peer.replay = replay;
    connect(replay, &Replay::finished, this, [this, replay, controlSlot] {
        const auto it = m_peers.find(controlSlot);
        // A finished signal from a replay that was replaced or forgotten is ignored.
        if (it != m_peers.end() && it->second.replay == replay)
            boardUpToDate(controlSlot);
    });
    connect(replay, &Replay::overflowed, this,
            [this, controlSlot] { emit overflowed(controlSlot); });
    replay->start();
    return true;
}

int Latecomers::drawingPartner(int controlSlot) const {
    const auto it = m_peers.find(controlSlot);
    return it == m_peers.end() ? 0 : it->second.drawing;
}

void Latecomers::forget(int controlSlot) {
    const auto it = m_peers.find(controlSlot);
    if (it == m_peers.end())
        return;
    if (it->second.replay)
        it->second.replay->deleteLater();
    m_controlOf.erase(it->second.drawing);
    m_peers.erase(it);
}

void Latecomers::forgetDrawing(int drawingSlot) {
    const auto owner = m_controlOf.find(drawingSlot);
    if (owner == m_controlOf.end())
        return;
    const auto it = m_peers.find(owner->second);
    // The pointer is cleared so running() reports nothing and send() no longer queues behind this
    // replay.
    if (it != m_peers.end() && it->second.replay) {
        it->second.replay->deleteLater();
        it->second.replay = nullptr;
    }
    // Its board gets nothing more; its chat need not wait for it.
    boardUpToDate(owner->second);
}

Replay* Latecomers::running(int controlSlot) const {
    const auto it = m_peers.find(controlSlot);
    // A finished replay counts as not running, so packets go straight out again.
    if (it == m_peers.end() || !it->second.replay || it->second.replay->isFinished())
        return nullptr;
    return it->second.replay;
}

const Replay* Latecomers::replay(int controlSlot) const {
    return running(controlSlot);
}

bool Latecomers::send(wire::Channel channel, int slot, const QByteArray& packet,
                      std::optional<std::uint64_t> number) {
    const bool drawingChannel = channel == wire::Channel::Drawing;
    net::Channel& sockets = drawingChannel ? m_drawing : m_control;
    // Empty packets, packets that leave the board alone, and disconnected slots skip the replay
    // check and go straight to the channel.
    if (packet.isEmpty() || !wire::changesBoard(packet[0]) || !sockets.isConnected(slot))
        return sockets.send(slot, packet);
    int controlSlot = slot;
    if (drawingChannel) {
        const auto owner = m_controlOf.find(slot);
        controlSlot = owner == m_controlOf.end() ? 0 : owner->second;
    }
    if (Replay* replay = running(controlSlot)) {
        // Queued behind the replay, the packet counts as sent.
        replay->enqueue(packet, number);
        return true;
    }
    return sockets.send(slot, packet);
}

bool Latecomers::holdsBack(const QByteArray& packet) const {
    if (packet.isEmpty() || !wire::changesBoard(packet[0]))
        return false;
    // One running replay anywhere is enough, whichever peer the packet is meant for.
    for (const auto& [slot, peer] : m_peers)
        if (running(slot) != nullptr)
            return true;
    return false;
}

void Latecomers::resetSent() {
    for (auto& [slot, peer] : m_peers)
        if (peer.drawing == 0)
            peer.resetSince = true;
}

} // namespace kelvarn
