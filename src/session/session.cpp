#include "session/session.h"

#include "common/events.h"
#include "common/program.h"
#include "wire/text.h"

#include <QPointer>
#include <variant>

namespace kelvarn {

namespace {

// A port box's text as the number the comparisons use; text that is not a
// number simply never equals a port.
std::optional<std::int32_t> portNumber(const QString& text) {
    return wire::toInt32(wire::encodeText(text));
}

// The port a box asks for, or the numbered error that refuses it: text that is
// not a number is a type mismatch, a number beyond 32 bits an overflow, and a
// number outside 1..65535 an invalid property value.
std::variant<quint16, ErrorInfo> portFromBox(const QString& text) {
    const QByteArray bytes = wire::encodeText(text).trimmed();
    const auto n = wire::toInt32(bytes);
    if (!n) {
        bool numeric = false;
        bytes.toDouble(&numeric);
        return errorInfo(numeric ? errors::kOverflow : errors::kTypeMismatch);
    }
    if (*n < 1 || *n > 65535)
        return errorInfo(errors::kInvalidPropertyValue);
    return quint16(*n);
}
} // namespace

Session::Session(QObject* parent)
    : QObject(parent), tcp1(QStringLiteral("tcp1")), tcpDraw(QStringLiteral("tcpDraw")) {
    connect(&tcp1, &net::Channel::connectionRequest, this, &Session::tcp1_ConnectionRequest);
    connect(&tcpDraw, &net::Channel::connectionRequest, this, &Session::tcpDraw_ConnectionRequest);
    connect(&tcp1, &net::Channel::packetArrived, this, &Session::tcp1_DataArrival);
    connect(&tcp1, &net::Channel::packetContinued, this, &Session::tcp1_DataContinued);
    connect(&tcpDraw, &net::Channel::packetArrived, this, &Session::tcpDraw_DataArrival);
    connect(&tcp1, &net::Channel::dropped, this, &Session::tcp1_Dropped);
    connect(&tcp1, &net::Channel::connectFailed, this, &Session::tcp1_ConnectFailed);
    connect(&tcpDraw, &net::Channel::connectFailed, this, &Session::tcpDraw_ConnectFailed);
    // A client's strokes follow the markers and icons it sent before them.
    connect(&tcpDraw, &net::Channel::connected, this,
            [this](int slot) { tcpDraw.follow(slot, tcp1, slot); });
    connect(&tcpDraw, &net::Channel::dropped, this, [this](int slot) {
        // A peer's drawing connection went away: nothing to announce, just
        // stop sending to it.
        if (slot > 0) {
            m_late.forgetDrawing(slot);
            tcpDraw.close(slot);
        } else if (m_role == Role::Client) {
            // Without it this client would draw for nobody and miss every
            // stroke: unless the host is ending the session, come back.
            tcpDraw.close(0);
            m_drawingGone->start();
        }
    });
    m_drawingGone = new QTimer(this);
    m_drawingGone->setSingleShot(true);
    m_drawingGone->setInterval(kDrawingGoneGraceMs);
    connect(m_drawingGone, &QTimer::timeout, this, [this] {
        if (m_role == Role::Client && m_state == ConnectionState::Connected &&
            !tcpDraw.isConnected(0))
            beginReconnecting();
    });
    // A newcomer that does not take its replay goes like a peer that stopped reading.
    connect(&m_late, &Latecomers::overflowed, this, [this](int slot) {
        if (m_role == Role::Host && tcp1.isConnected(slot))
            PeerLeaving(slot);
    });
    connect(&m_reconnect, &Reconnector::attempt, this, &Session::tryReconnect);
    connect(&m_reconnect, &Reconnector::gaveUp, this, [this] {
        tcp1.close(0);
        setState(ConnectionState::Disconnected);
    });
}

bool Session::isLive() const {
    return m_state == ConnectionState::HostReady || m_state == ConnectionState::Connected;
}

void Session::setState(ConnectionState state) {
    // A drawing connection's end that a new state follows needs no more.
    m_drawingGone->stop();
    m_state = state;
    emit stateChanged(state);
}

void Session::fail(SessionFailure::Kind kind, std::optional<ErrorInfo> error) {
    SessionFailure failure;
    failure.kind = kind;
    failure.error = std::move(error);
    emit failed(failure);
}

// ---------------------------------------------------------------- hosting

void Session::StartHost(const SessionForm& form) {
    m_reconnect.stop();
    // Only the exact text: " 49300" is read as a port like any other and
    // meets the drawing listener's own failure.
    if (form.hostPort == QString::number(kDrawPort)) {
        SessionFailure reserved;
        reserved.kind = SessionFailure::Kind::ReservedPort;
        reserved.port = kDrawPort;
        emit failed(reserved);
        return;
    }
    switch (tcp1.state(0)) {
    case net::Channel::Listening:
        fail(SessionFailure::Kind::AlreadyHosting);
        return;
    case net::Channel::Connected:
        if (portNumber(form.joinPort) == std::int32_t(tcp1.remotePort(0))) {
            fail(SessionFailure::Kind::AlreadyConnected);
            return;
        }
        DisconnectAll();
        break;
    default:
        // A connection attempt still in progress is abandoned as well.
        if (tcp1.state(0) == net::Channel::Connecting || m_role != Role::None)
            DisconnectAll();
        break;
    }

    if (form.userName.isEmpty()) {
        fail(SessionFailure::Kind::NoUserName);
        return;
    }

    tcp1.close(0);
    const auto port = portFromBox(form.hostPort);
    if (const auto* error = std::get_if<ErrorInfo>(&port)) {
        fail(SessionFailure::Kind::BadHostPort, *error);
        return;
    }
    // Without either channel the session is useless: a listener that came
    // up is closed again, so that another try starts clean.
    std::optional<ErrorInfo> failure;
    for (auto [channel, listenPort] :
         {std::pair{&tcp1, std::get<quint16>(port)}, std::pair{&tcpDraw, m_drawPort}}) {
        failure = channel->listen(listenPort);
        if (failure) {
            tcp1.close(0);
            break;
        }
    }
    if (failure) {
        if (failure->number == errors::kAddressInUse)
            fail(SessionFailure::Kind::PortInUse, failure);
        else
            fail(SessionFailure::Kind::CannotListen, failure);
        return;
    }

    for (net::Channel* channel : {&tcp1, &tcpDraw})
        channel->clearRefused();
    const bool wasFull = storyFull();
    m_late.clear();
    m_role = Role::Host;
    setState(ConnectionState::HostReady);
    noteStoryFull(wasFull);
    emit hostingStarted(form.userName);
}

void Session::tcp1_ConnectionRequest(int slot) {
    if (slot != 0)
        return;
    if (intControlSlots >= kMaxSlots) {
        tcp1.refuse();
        return;
    }
    const int n = ++intControlSlots;
    if (!tcp1.accept(n))
        return;
    // The welcome pair, then nothing until the newcomer has taken it in: a
    // receiver of the classic protocol acts on a read as a whole, and one
    // that read "S:Connected++" with a marker or a roster behind it would
    // never hear that it is connected.
    tcp1.send(n, wire::Welcome{m_boardMap, m_boardZoom}.encode());
    if (!tcp1.send(n, wire::SessionStatus{true}.encode()))
        return;
    tcp1.pauseAfterLast(n, wire::Framer::kSenderPauseMs);
    // Somebody is drawing: the newcomer's board is locked too.
    if (m_boardLocked)
        tcp1.send(n, wire::Lock{true}.encode());
    m_late.welcomed(n);
    letEventsRun();
}

void Session::tcpDraw_ConnectionRequest(int slot) {
    if (slot != 0)
        return;
    if (intDrawSlots >= kMaxSlots) {
        tcpDraw.refuse();
        return;
    }
    const int n = ++intDrawSlots;
    if (tcpDraw.accept(n) && m_role == Role::Host)
        m_late.drawingAccepted(n);
}

// ---------------------------------------------------------------- joining

void Session::Connect(const SessionForm& form) {
    m_reconnect.stop();
    if (tcp1.state(0) == net::Channel::Connected) {
        if (portNumber(form.joinPort) == std::int32_t(tcp1.remotePort(0)))
            return;
    }
    // Leave whatever role this participant has now: a host stops, a client
    // says goodbye to its old host.
    if (m_role != Role::None || tcp1.state(0) != net::Channel::Closed)
        DisconnectAll();
    tcp1.close(0);

    SessionFailure missing;
    missing.kind = SessionFailure::Kind::MissingFields;
    missing.missing = {form.userName.isEmpty(), form.joinAddress.isEmpty(),
                       form.joinPort.isEmpty()};
    if (missing.missing.userName || missing.missing.address || missing.missing.port) {
        emit failed(missing);
        return;
    }

    const auto port = portFromBox(form.joinPort);
    if (const auto* error = std::get_if<ErrorInfo>(&port)) {
        if (error->number == errors::kTypeMismatch)
            fail(SessionFailure::Kind::NotANumber);
        else
            fail(SessionFailure::Kind::BadJoinPort, *error);
        return;
    }
    m_joined = form;
    m_joinedPort = std::get<quint16>(port);
    m_connectTarget = form.joinAddress + ':' + QString::number(std::get<quint16>(port));
    // Waiting first: a connection that fails inside the call (no route, a
    // multicast or broadcast address) reports it before the call returns,
    // and its failure must be the last word.
    setState(ConnectionState::Waiting);
    tcp1.connectTo(form.joinAddress, std::get<quint16>(port));
}

void Session::tcp1_ConnectFailed(int, const ErrorInfo& error) {
    tcp1.close(0);
    // While reconnecting a failed try is expected; the next one follows.
    if (m_reconnect.isActive())
        return;
    setState(ConnectionState::Disconnected);
    SessionFailure failure;
    failure.kind = SessionFailure::Kind::CannotConnect;
    failure.target = m_connectTarget;
    failure.error = error;
    emit failed(failure);
}

void Session::ConnectDrawChannel() {
    if (tcpDraw.isConnected(0)) {
        tcpDraw.send(0, wire::Disconnect{}.encode());
        letEventsRun();
    }
    tcpDraw.close(0);
    if (m_joined.joinAddress.isEmpty()) {
        fail(SessionFailure::Kind::NoDrawingAddress);
        return;
    }
    tcpDraw.connectTo(m_joined.joinAddress, m_drawPort);
}

void Session::tcpDraw_ConnectFailed(int, const ErrorInfo& error) {
    // The control channel stays up; without the drawing channel strokes
    // cannot travel, which the player should know.
    if (m_role == Role::Client)
        fail(SessionFailure::Kind::CannotConnectDrawing, error);
}

void Session::ApplySessionStatus(bool connected) {
    if (connected) {
        const bool back = m_reconnect.isActive();
        m_reconnect.stop();
        m_role = Role::Client;
        QPointer<Session> alive(this);
        setState(ConnectionState::Connected);
        if (back && alive)
            emit rejoined();
        if (!alive)
            return;
        tcp1.send(0, wire::UserName{m_joined.userName}.encode());
        ConnectDrawChannel();
        return;
    }
    m_reconnect.stop();
    setState(ConnectionState::Disconnected);
    tcp1.close(0);
    tcpDraw.close(0);
    m_role = Role::None;
    emit lockReceived(false, 0);
}

void Session::ApplyWelcome(const wire::Welcome& welcome) {
    QPointer<Session> alive(this);
    if (welcome.map != m_boardMap) {
        emit mapReceived(welcome.map);
        letEventsRun();
        if (!alive)
            return;
    }
    // Applied even when the list already shows it: the zoom rebuilds the
    // board, so a newcomer starts from the clean map at the host's zoom.
    emit zoomReceived(welcome.zoomFactor);
}

// ---------------------------------------------------------------- dispatch

void Session::showDataError(char kind) {
    SessionFailure failure;
    failure.kind = SessionFailure::Kind::UnknownPacket;
    failure.letter = kind;
    emit failed(failure);
}

bool Session::acceptedFrom(int slot, char letter) const {
    if (slot == 0)
        return true;
    // What a peer may say to its host; the rest are the host's own
    // announcements and are not taken from anybody else. Kinds of the
    // drawing channel pass, to be refused as foreign to this one.
    const wire::Kind* kind = wire::kindOf(letter);
    return !kind || kind->fromPeers;
}

void Session::tcp1_DataArrival(int slot, const QByteArray& packet) {
    if (packet.isEmpty())
        return;
    const char letter = packet[0];
    if (!acceptedFrom(slot, letter))
        return;

    switch (letter) {
    case 'S':
        if (const auto status = wire::SessionStatus::decode(packet))
            ApplySessionStatus(status->connected);
        break;
    case 'N':
        if (m_role == Role::Host && slot > 0)
            if (const auto name = wire::UserName::decode(packet))
                emit peerNamed(name->name, slot);
        break;
    case 'U':
        if (const auto list = wire::UserList::decode(packet))
            emit userListReceived(list->rows);
        break;
    case 'I':
    case 'G':
        receiveItem(tcp1, slot, packet);
        break;
    case 'D':
        if (slot > 0)
            PeerLeaving(slot);
        break;
    case 'M':
        if (const auto map = wire::MapName::decode(packet))
            emit mapReceived(map->name);
        break;
    case 'C': {
        // The host passes the line on from inside this signal; the history
        // notes whose line it was.
        const int before = m_chatFrom;
        m_chatFrom = slot;
        QPointer<Session> alive(this);
        if (const auto chat = wire::Chat::decode(packet))
            emit chatReceived(chat->line, slot);
        if (alive)
            m_chatFrom = before;
        break;
    }
    case 'Z':
        if (const auto zoom = wire::Zoom::decode(packet))
            emit zoomReceived(zoom->factor);
        break;
    case 'B':
        if (const auto lock = wire::Lock::decode(packet))
            emit lockReceived(lock->locked, slot);
        break;
    case 'O':
        emit clearReceived();
        break;
    case 'X':
        if (const auto welcome = wire::Welcome::decode(packet))
            ApplyWelcome(*welcome);
        break;
    case 'R':
        if (const auto change = wire::UserColor::decode(packet))
            emit userColorReceived(*change);
        break;
    case 'W':
        if (const auto change = wire::UserClass::decode(packet))
            emit userClassReceived(*change);
        break;
    default:
        showDataError(letter);
        break;
    }
}

void Session::tcp1_DataContinued(int slot, const QByteArray& packet, qsizetype earlier) {
    const char letter = packet[0];
    if (!acceptedFrom(slot, letter))
        return;
    switch (letter) {
    case 'C':
        relayChatRest(slot, packet.mid(earlier));
        break;
    case 'N':
        if (m_role == Role::Host && slot > 0)
            if (const auto name = wire::UserName::decode(packet))
                emit peerNameCompleted(name->name, slot);
        break;
    case 'D':
        // Leaving once is enough.
        break;
    default:
        // The rest makes the packet whole; applied whole, it replaces what
        // its first piece did (a roster, a map, a zoom, a row's colour).
        tcp1_DataArrival(slot, packet);
        break;
    }
}

void Session::tcpDraw_DataArrival(int slot, const QByteArray& packet) {
    if (packet.isEmpty() || !wire::isDrawingKind(packet[0]))
        return;
    // The host sent a zoom or a map before this item; its end is known only
    // when the control channel's idle rule runs, but the item must be drawn
    // on the board it reset.
    if (slot == 0 && wire::resetsBoard(tcp1.pendingLetter(0))) {
        QPointer<Session> alive(this);
        tcp1.deliverPending(0);
        if (!alive)
            return;
    }
    receiveItem(tcpDraw, slot, packet);
}

void Session::PeerLeaving(int slot) {
    m_late.forget(slot);
    tcp1.close(slot);
    for (int i = 1; i <= tcpDraw.highest(); ++i)
        if (tcpDraw.state(i) == net::Channel::Closing)
            tcpDraw.close(i);
    emit peerLeft(slot);
}

void Session::tcp1_Dropped(int slot) {
    if (slot > 0) {
        // A peer that vanished without "D:Disconnect" leaves exactly as if
        // it had said it, so its row and slot do not linger.
        if (m_role == Role::Host)
            PeerLeaving(slot);
        else
            tcp1.close(slot);
        return;
    }
    if (m_role == Role::Client) {
        // Gone without "S:Disconnected++": the host may be back soon.
        beginReconnecting();
    } else if (m_reconnect.isActive()) {
        // A try reached something that closed again before its welcome.
        tcp1.close(0);
    } else if (m_state == ConnectionState::Waiting) {
        // Closed before the welcome: the host went away or refused us.
        tcp1.close(0);
        setState(ConnectionState::Disconnected);
    }
}

// ---------------------------------------------------------------- leaving

void Session::DisconnectAll() {
    m_reconnect.stop();
    QPointer<Session> alive(this);
    if (tcp1.isConnected(0)) {
        // A drawer that leaves must not leave every other board locked.
        if (ownStroke()) {
            tcp1.send(0, wire::Lock{false}.encode());
            letEventsRun();
            if (!alive)
                return;
        }
        tcp1.send(0, wire::Disconnect{}.encode());
        letEventsRun();
        if (!alive)
            return;
    }
    // Every peer hears the end of the session at once, whatever still waited
    // for it: a client that does not hear it tries to come back.
    for (int i = 1; alive && i <= tcp1.highest(); ++i)
        tcp1.sendLast(i, wire::SessionStatus{false}.encode());
    if (!alive)
        return;
    for (net::Channel* channel : {&tcp1, &tcpDraw}) {
        while (channel->highest() > 0)
            channel->destroyHighest();
        channel->close(0);
        channel->clearRefused();
    }
    intControlSlots = 0;
    intDrawSlots = 0;
    m_late.clear();
    setState(ConnectionState::Disconnected);
    m_role = Role::None;
    emit rosterEmptied();
    // With the role gone this only frees this board; nothing is sent.
    emit lockReceived(false, 0);
}

// ---------------------------------------------------------------- sending a peer away

void Session::RemovePeer(int controlSlot) {
    if (m_role != Role::Host || controlSlot < 1 || controlSlot > tcp1.highest())
        return;
    const QHostAddress address = tcp1.peerAddress(controlSlot);
    for (net::Channel* channel : {&tcp1, &tcpDraw})
        channel->refuseFrom(address);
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
