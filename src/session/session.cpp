#include "session/session.h"

#include "common/events.h"
#include "session/packets.h"
#include "common/prompts.h"

#include <QPointer>
#include <variant>

namespace kelvarn {

namespace {
const QString kHostReady = QStringLiteral("Host Ready");
const QString kPleaseWait = QStringLiteral("Please Wait...");
const QString kConnected = QStringLiteral("Connected");
const QString kDisconnected = QStringLiteral("Disconnected");
const QString kHost = QStringLiteral("Host");
const QString kClient = QStringLiteral("Client");
const QString kError = QStringLiteral("Error");

// A port box's text as the number the comparisons use; text that is not a
// number simply never equals a port.
std::optional<std::int32_t> portNumber(const QString& text) {
    return packets::toInt32(packets::encode(text));
}

// The port a box asks for, or the numbered error that refuses it: text that is
// not a number is a type mismatch, a number beyond 32 bits an overflow, and a
// number outside 1..65535 an invalid property value.
std::variant<quint16, ErrorInfo> portFromBox(const QString& text) {
    const QByteArray bytes = packets::encode(text).trimmed();
    const auto n = packets::toInt32(bytes);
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

Session::Session(SessionView& view, Prompts& prompts, QObject* parent)
    : QObject(parent), m_view(view), m_prompts(prompts), tcp1(QStringLiteral("tcp1")),
      tcpDraw(QStringLiteral("tcpDraw")) {
    connect(&tcp1, &SocketSlots::connectionRequest, this, &Session::tcp1_ConnectionRequest);
    connect(&tcpDraw, &SocketSlots::connectionRequest, this, &Session::tcpDraw_ConnectionRequest);
    connect(&tcp1, &SocketSlots::packetArrived, this, &Session::tcp1_DataArrival);
    connect(&tcpDraw, &SocketSlots::packetArrived, this, &Session::tcpDraw_DataArrival);
    connect(&tcp1, &SocketSlots::dropped, this, &Session::tcp1_Dropped);
    connect(&tcp1, &SocketSlots::connectFailed, this, &Session::tcp1_ConnectFailed);
    connect(&tcpDraw, &SocketSlots::connectFailed, this, &Session::tcpDraw_ConnectFailed);
    connect(&tcpDraw, &SocketSlots::dropped, this, [this](int slot) {
        // A peer's drawing connection went away: nothing to announce, just
        // stop sending to it.
        if (slot > 0)
            tcpDraw.close(slot);
    });
}

bool Session::isLive() const { return m_status == kHostReady || m_status == kConnected; }

void Session::setStatus(const QString& text, std::uint32_t colour) {
    m_status = text;
    m_view.showStatus(text, colour);
}

void Session::setRole(const QString& role) {
    if (strSession == role)
        return;
    strSession = role;
    emit roleChanged(role);
}

// ---------------------------------------------------------------- hosting

void Session::StartHost() {
    if (m_view.hostPortText() == QLatin1String("49300") ||
        m_view.hostPortText().trimmed() == QString::number(m_drawPort)) {
        m_prompts.message(kProgramName, QStringLiteral("Port 49300 is reserved for this application.\r\n"
                                                       "Please select another port."));
        return;
    }
    switch (tcp1.state(0)) {
    case SocketSlots::Listening:
        m_prompts.message(kError, QStringLiteral("Already hosting session on specified port"));
        return;
    case SocketSlots::Connected:
        if (portNumber(m_view.joinPortText()) == std::int32_t(tcp1.remotePort(0))) {
            m_prompts.message(kError, QStringLiteral("Already connected to a session on specified port"));
            return;
        }
        leaveRole();
        break;
    default:
        // A connection attempt still in progress is abandoned as well.
        if (tcp1.state(0) == SocketSlots::Connecting || !strSession.isEmpty())
            leaveRole();
        break;
    }

    if (m_view.userName().isEmpty()) {
        m_prompts.message(kProgramName, QStringLiteral("You must enter a username."));
        m_view.focusUserName();
        return;
    }

    tcp1.close(0);
    const auto port = portFromBox(m_view.hostPortText());
    if (const auto* error = std::get_if<ErrorInfo>(&port)) {
        m_prompts.message(kProgramName, error->text());
        return;
    }
    auto failed = tcp1.listen(std::get<quint16>(port));
    if (!failed) {
        failed = tcpDraw.listen(m_drawPort);
        // Without its drawing channel the session is useless; close the
        // control listener again so that another try starts clean.
        if (failed)
            tcp1.close(0);
    }
    if (failed) {
        if (failed->number == errors::kAddressInUse) {
            m_prompts.message(kError, QStringLiteral("Error: Port already in use.\r\nPlease select another port"));
            m_view.focusHostPort();
        } else {
            m_prompts.message(kProgramName, failed->text());
        }
        return;
    }

    setStatus(kHostReady, kGreen);
    setRole(kHost);
    m_view.ResetRosterWithHost(m_view.userName());
    m_view.showHostStartButton(false);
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
    tcp1.send(n, packets::welcome(m_view.mapText(), m_view.zoomText()));
    letEventsRun();
    tcp1.send(n, packets::status(true));
}

void Session::tcpDraw_ConnectionRequest(int slot) {
    if (slot != 0)
        return;
    if (intDrawSlots >= kMaxSlots) {
        tcpDraw.refuse();
        return;
    }
    const int n = ++intDrawSlots;
    tcpDraw.accept(n);
}

// ---------------------------------------------------------------- joining

void Session::Connect() {
    if (tcp1.state(0) == SocketSlots::Connected) {
        if (portNumber(m_view.joinPortText()) == std::int32_t(tcp1.remotePort(0)))
            return;
    }
    // Leave whatever role this participant has now: a host stops, a client
    // says goodbye to its old host.
    if (!strSession.isEmpty() || tcp1.state(0) != SocketSlots::Closed)
        leaveRole();
    tcp1.close(0);

    const bool noUser = m_view.userName().isEmpty();
    const bool noAddress = m_view.joinAddress().isEmpty();
    const bool noPort = m_view.joinPortText().isEmpty();
    if (noUser || noAddress || noPort) {
        m_prompts.message(kError, QStringLiteral("Please provide required highlighted fields."));
        if (noUser)
            m_view.flagBox(SessionView::Box::UserName);
        if (noAddress)
            m_view.flagBox(SessionView::Box::JoinAddress);
        if (noPort)
            m_view.flagBox(SessionView::Box::JoinPort);
        return;
    }

    const auto port = portFromBox(m_view.joinPortText());
    if (const auto* error = std::get_if<ErrorInfo>(&port)) {
        if (error->number == errors::kTypeMismatch)
            m_prompts.message(kError, QStringLiteral("You must enter a valid IP address and port to connect."));
        else
            m_prompts.message(kProgramName, error->text());
        return;
    }
    m_connectTarget = m_view.joinAddress() + ':' + QString::number(std::get<quint16>(port));
    tcp1.connectTo(m_view.joinAddress(), std::get<quint16>(port));
    setStatus(kPleaseWait, kTeal);
    m_view.showConnectButton(false);
}

void Session::tcp1_ConnectFailed(int, const ErrorInfo& error) {
    tcp1.close(0);
    setStatus(kDisconnected, kRedOrange);
    m_view.showConnectButton(true);
    m_prompts.message(kProgramName, QStringLiteral("Could not connect to %1.\r\n%2")
                                        .arg(m_connectTarget, error.text()));
}

void Session::ConnectDrawChannel() {
    if (tcpDraw.isConnected(0)) {
        tcpDraw.send(0, packets::disconnect());
        letEventsRun();
    }
    tcpDraw.close(0);
    if (m_view.joinAddress().isEmpty()) {
        m_prompts.message(QStringLiteral("DrawConnect Error"), QStringLiteral("Invalid IP/port"));
        return;
    }
    tcpDraw.connectTo(m_view.joinAddress(), m_drawPort);
}

void Session::tcpDraw_ConnectFailed(int, const ErrorInfo& error) {
    // The control channel stays up; without the drawing channel strokes
    // cannot travel, which the player should know.
    if (strSession == kClient)
        m_prompts.message(kProgramName, error.text());
}

void Session::ApplySessionStatus(const QString& token) {
    if (token == QLatin1String("Connected++")) {
        setStatus(kConnected, kGreen);
        setRole(kClient);
        m_view.showHostOnlyControls(false);
        tcp1.send(0, packets::userName(m_view.userName()));
        ConnectDrawChannel();
    } else if (token == QLatin1String("Disconnected++")) {
        setStatus(kDisconnected, kRedOrange);
        tcp1.close(0);
        tcpDraw.close(0);
        setRole(QString());
        m_view.showHostOnlyControls(true);
        m_view.showConnectButton(true);
        m_view.SplitAndHandleLock(packets::lock(false), 0);
    }
}

void Session::ApplyWelcome(const QString& map, const QString& zoomText) {
    QPointer<Session> alive(this);
    if (map != m_view.mapText()) {
        m_view.ApplyMap(map);
        letEventsRun();
        if (!alive)
            return;
    }
    if (zoomText != m_view.zoomText())
        m_view.ApplyZoom(packets::leadingNumber(packets::encode(zoomText)));
}

// ---------------------------------------------------------------- dispatch

void Session::showDataError(char kind) {
    // One box at a time: a peer speaking another dialect must not bury the
    // window under messages.
    if (m_dataErrorOpen)
        return;
    m_dataErrorOpen = true;
    m_prompts.message(QStringLiteral("Data Error"),
                      QStringLiteral("Packet prefix: \"%1\" not recognized\r\n"
                                     "Please use same version as connected users.")
                          .arg(packets::decode(QByteArray(1, kind))),
                      Prompts::Icon::Critical);
    m_dataErrorOpen = false;
}

void Session::tcp1_DataArrival(int slot, const QByteArray& packet) {
    if (packet.isEmpty())
        return;
    const char kind = packet[0];
    if (slot > 0) {
        // What a peer may say to its host; the rest are the host's own
        // announcements and are not taken from anybody else.
        static constexpr QByteArrayView kFromPeers = "NDCBIG";
        if (packets::isKnownKind(kind) && !kFromPeers.contains(kind))
            return;
    }
    const auto fieldText = [&](int n) { return packets::decode(packets::field(packet, n)); };

    switch (kind) {
    case 'S': ApplySessionStatus(fieldText(1)); break;
    case 'N':
        if (strSession == kHost && slot > 0)
            m_view.AddPeerUser(packet, slot);
        break;
    case 'U': m_view.ApplyUserList(packet); break;
    case 'I':
    case 'G':
        m_view.SplitAndHandleItems(packet, slot);
        forward(tcp1, slot, packet);
        break;
    case 'D':
        if (slot > 0)
            PeerLeaving(slot);
        break;
    case 'M': m_view.ApplyMap(fieldText(1)); break;
    case 'C': m_view.ApplyChatLine(packets::decode(packet.mid(2))); break;
    case 'Z':
        if (const auto z = packets::toInt16(packets::field(packet, 1)))
            m_view.ApplyZoom(*z);
        break;
    case 'B': m_view.SplitAndHandleLock(packet, slot); break;
    case 'O': m_view.ClearFromHost(); break;
    case 'X': {
        QPointer<Session> alive(this);
        const QByteArray zoom = packets::field(packet, 2);
        ApplyWelcome(fieldText(1), fieldText(2));
        // Both halves of the welcome in one packet (as an older framing
        // passed them on): the status follows the map and zoom.
        if (alive && zoom.endsWith("++S"))
            ApplySessionStatus(fieldText(3));
        break;
    }
    case 'R': m_view.ApplyUserColor(packet); break;
    case 'W': m_view.ApplyUserClass(packet); break;
    default: showDataError(kind); break;
    }
}

void Session::tcpDraw_DataArrival(int slot, const QByteArray& packet) {
    if (packet.isEmpty() || !packets::isDrawingKind(packet[0]))
        return;
    m_view.SplitAndHandleItems(packet, slot);
    forward(tcpDraw, slot, packet);
}

void Session::forward(SocketSlots& channel, int fromSlot, const QByteArray& packet) {
    if (strSession != kHost || fromSlot == 0 || channel.highest() < 2)
        return;
    // One item to every other peer in one sweep, then one pass of the event
    // loop: a pass after each send cost more than the send itself and kept
    // the last peers of a full session waiting on the first ones, while a
    // sweep of small writes never holds the window up. The pass after the
    // sweep still lets the window breathe between the items of a long burst.
    QPointer<Session> alive(this);
    bool sent = false;
    for (int i = 1; alive && i <= channel.highest(); ++i)
        if (i != fromSlot && channel.send(i, packet))
            sent = true;
    if (alive && sent)
        letEventsRun();
}

void Session::PeerLeaving(int slot) {
    tcp1.close(slot);
    for (int i = 1; i <= tcpDraw.highest(); ++i)
        if (tcpDraw.state(i) == SocketSlots::Closing)
            tcpDraw.close(i);
    m_view.peerLeft(slot);
    m_view.RemovePeerUser(slot);
}

void Session::tcp1_Dropped(int slot) {
    if (slot > 0) {
        // A peer that vanished without "D:Disconnect" leaves exactly as if
        // it had said it, so its row and slot do not linger.
        if (strSession == kHost)
            PeerLeaving(slot);
        else
            tcp1.close(slot);
        return;
    }
    if (strSession == kClient) {
        ApplySessionStatus(QStringLiteral("Disconnected++"));
    } else if (m_status == kPleaseWait) {
        // Closed before the welcome: the host went away or refused us.
        tcp1.close(0);
        setStatus(kDisconnected, kRedOrange);
        m_view.showConnectButton(true);
    }
}

// ---------------------------------------------------------------- sending

void Session::SendToAllPeers(const QByteArray& packet) {
    if (packet.isEmpty())
        return;
    SocketSlots& channel = packets::isDrawingKind(packet[0]) ? tcpDraw : tcp1;
    QPointer<Session> alive(this);
    for (int i = 0; alive && i <= channel.highest(); ++i)
        if (channel.send(i, packet))
            letEventsRun();
}

void Session::sendToPeers(const QByteArray& packet) {
    QPointer<Session> alive(this);
    for (int i = 1; alive && i <= tcp1.highest(); ++i)
        if (tcp1.send(i, packet))
            letEventsRun();
}

void Session::sendToAllControl(const QByteArray& packet) {
    QPointer<Session> alive(this);
    for (int i = 0; alive && i <= tcp1.highest(); ++i)
        if (tcp1.send(i, packet))
            letEventsRun();
}

// ---------------------------------------------------------------- leaving

void Session::leaveRole() { DisconnectAll(); }

void Session::DisconnectAll() {
    QPointer<Session> alive(this);
    if (tcp1.isConnected(0)) {
        // A drawer that leaves must not leave every other board locked.
        if (m_view.isDrawing()) {
            tcp1.send(0, packets::lock(false));
            letEventsRun();
            if (!alive)
                return;
        }
        tcp1.send(0, packets::disconnect());
        letEventsRun();
        if (!alive)
            return;
    }
    for (int i = 1; i <= tcp1.highest(); ++i) {
        if (tcp1.send(i, packets::status(false))) {
            letEventsRun();
            if (!alive)
                return;
        }
        tcp1.close(i);
    }
    while (tcp1.highest() > 0)
        tcp1.destroyHighest();
    while (tcpDraw.highest() > 0)
        tcpDraw.destroyHighest();
    intControlSlots = 0;
    intDrawSlots = 0;
    tcp1.close(0);
    tcpDraw.close(0);
    setStatus(kDisconnected, kRedOrange);
    setRole(QString());
    m_view.showHostOnlyControls(true);
    m_view.showConnectButton(true);
    m_view.showHostStartButton(true);
    m_view.EmptyRoster();
    m_view.SplitAndHandleLock(packets::lock(false), 0);
}

} // namespace kelvarn
