// The host's relay: the items it draws and receives, each drawn, kept in
// the board's story and passed on; its own announcements and chat lines, and
// the late rest of a line. Everything goes out behind a newcomer's replay
// where one runs.
#include "session/session.h"

#include "common/events.h"
#include "wire/text.h"

#include <QPointer>

namespace kelvarn {

// Each send loop reaches every slot first and then lets events run once, which
// also lets the items among its packets leave: a pass after each send cost
// more than the send and kept the last peers of a full session waiting on the
// first.

void Session::receiveItem(net::Channel& channel, int slot, const QByteArray& packet) {
    // An item that does not parse is not drawn or kept, but passed on as
    // it came.
    std::optional<std::uint64_t> number;
    if (const auto item = wire::decodeItem(packet)) {
        // Kept as the board draws it: only while live.
        if (isLive())
            number = record(packet, *item, slot);
        emit itemReceived(*item, slot);
    }
    forward(channel, slot, packet, number);
}

void Session::forward(net::Channel& channel, int fromSlot, const QByteArray& packet,
                      std::optional<std::uint64_t> number) {
    if (m_role != Role::Host || fromSlot == 0 || channel.highest() < 2)
        return;
    // No pass of the event loop here: the items of this turn leave together
    // when it ends (see net::Channel::sendToAll), where a pass after each item
    // cost a write per item per peer, more than all the rest of the host's
    // work. The read of a socket is bounded per turn, so the window still gets
    // its turn between the chunks of a long burst.
    sendToAll(channel, packet, 1, fromSlot, number);
}

void Session::sendItemToEveryone(const wire::BoardItem& item) {
    const QByteArray packet = wire::encode(item);
    net::Channel& channel = wire::channelOf(packet) == wire::Channel::Drawing ? tcpDraw : tcp1;
    const std::optional<std::uint64_t> number = record(packet, item, 0);
    if (sendToAll(channel, packet, 0, -1, number))
        letEventsRun();
}

void Session::announceToPeers(const wire::Message& message) {
    if (m_role != Role::Host)
        return;
    const QByteArray packet = wire::encode(message);
    noteAnnouncement(message, packet);
    if (sendToAll(tcp1, packet, 1))
        letEventsRun();
}

void Session::tellHost(const wire::Message& message) {
    if (m_role == Role::Host || !tcp1.isConnected(0))
        return;
    if (tcp1.send(0, wire::encode(message)))
        letEventsRun();
}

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

void Session::noteAnnouncement(const wire::Message& message, const QByteArray& packet) {
    if (m_role != Role::Host)
        return;
    const char letter = wire::letterOf(message);
    if (wire::resetsBoard(letter))
        m_late.resetSent();
    else if (std::holds_alternative<wire::Chat>(message))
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

void Session::relayChatRest(int slot, const QByteArray& rest) {
    // The line is already shown and passed on: its rest goes on as a line of
    // its own, which every reader takes as a line. Newcomers get the whole
    // line in their history.
    if (m_role == Role::Host) {
        m_late.chat().extend(slot, rest);
        QPointer<Session> alive(this);
        sendToAll(tcp1, wire::Chat{wire::decodeText(rest)}.encode(), 1);
        if (!alive)
            return;
    }
    emit chatRestReceived(wire::decodeText(rest), slot);
}

} // namespace kelvarn
