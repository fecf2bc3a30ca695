// The parts of Session that serve newcomers and coming back: the host's
// story and chat history, sending behind a newcomer's replay, sending a peer
// away, and a client trying again after its host went without a word.
#include "session/session.h"

#include <QPointer>

namespace kelvarn {

QString storyFullNote() {
    return QStringLiteral("Late joiners see part only");
}

QString Session::statusCaption() const {
    if (m_state == ConnectionState::HostReady && storyFull())
        return statusText(m_state) + '\n' + storyFullNote();
    return statusText(m_state);
}

// ---------------------------------------------------------------- the story

std::optional<std::uint64_t> Session::record(const QByteArray& packet, const wire::BoardItem& item,
                                             int source) {
    const bool wasFull = storyFull();
    const auto number = m_late.story().record(packet, item, source);
    noteStoryFull(wasFull);
    return number;
}

void Session::noteStoryFull(bool wasFull) {
    if (storyFull() == wasFull)
        return;
    emit stateChanged(m_state);
}

void Session::resetStory() {
    const bool wasFull = storyFull();
    m_late.story().reset();
    noteStoryFull(wasFull);
}

void Session::noteAnnouncement(const QByteArray& packet) {
    if (m_role != Role::Host || packet.isEmpty())
        return;
    if (wire::resetsBoard(packet[0]))
        m_late.resetSent();
    else if (packet[0] == 'C')
        m_late.chat().add(packet, m_chatFrom);
}

bool Session::sendToAll(net::Channel& channel, const QByteArray& packet, int first, int except,
                        std::optional<std::uint64_t> number) {
    if (m_role != Role::Host || !m_late.holdsBack(packet))
        return channel.sendToAll(packet, first, except);
    // Some newcomer takes this behind its replay: slot by slot, while it lasts.
    bool sent = false;
    QPointer<Session> alive(this);
    for (int i = first; alive && i <= channel.highest(); ++i)
        if (i != except && sendTo(channel, i, packet, number))
            sent = true;
    return sent;
}

bool Session::sendTo(net::Channel& channel, int slot, const QByteArray& packet,
                     std::optional<std::uint64_t> number) {
    if (m_role != Role::Host || slot == 0)
        return channel.send(slot, packet);
    return m_late.send(&channel == &tcpDraw ? wire::Channel::Drawing : wire::Channel::Control, slot,
                       packet, number);
}

// ---------------------------------------------------------------- sending a peer away

void Session::RemovePeer(int controlSlot) {
    if (m_role != Role::Host || controlSlot < 1 || controlSlot > tcp1.highest())
        return;
    const QHostAddress address = tcp1.peerAddress(controlSlot);
    if (!address.isNull()) {
        tcp1.refuseFrom(address);
        tcpDraw.refuseFrom(address);
    }
    const int drawingSlot = m_late.drawingPartner(controlSlot);
    m_late.forget(controlSlot);
    // It hears the end of the session at once, as when the host stops, so
    // it does not try to come back.
    tcp1.sendLast(controlSlot, wire::SessionStatus{false}.encode());
    if (drawingSlot > 0)
        tcpDraw.close(drawingSlot);
    emit peerLeft(controlSlot);
}

// ---------------------------------------------------------------- coming back

void Session::beginReconnecting() {
    tcp1.close(0);
    tcpDraw.close(0);
    m_role = Role::None;
    setState(ConnectionState::Reconnecting);
    emit lockReceived(false, 0);
    m_reconnect.start();
}

void Session::tryReconnect() {
    // A try that reached the host waits for its welcome.
    if (tcp1.state(0) == net::Channel::Connected)
        return;
    tcp1.close(0);
    tcp1.connectTo(m_joined.joinAddress, m_joinedPort);
}

} // namespace kelvarn
