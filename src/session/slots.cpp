#include "session/slots.h"

#include "session/outbox.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace kelvarn {

namespace {
// A peer that vanishes without a word (power cut, pulled cable) is noticed by
// the system's keep-alive probes instead of holding its slot for hours.
void enableKeepAlive(QTcpSocket* socket) {
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#if defined(Q_OS_LINUX)
    const auto fd = socket->socketDescriptor();
    if (fd < 0)
        return;
    int idle = SocketSlots::kKeepAliveIdleSeconds;
    int interval = SocketSlots::kKeepAliveIntervalSeconds;
    int count = SocketSlots::kKeepAliveProbes;
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    // Probes only run while nothing waits to be acknowledged, and a host
    // nearly always has something on its way to every peer: without a limit
    // on unacknowledged data, a peer that vanished then would keep its slot
    // for the whole retransmission time, a quarter of an hour. The limit is
    // the time the probes take, so an idle peer is given up just as before.
    unsigned int userTimeoutMs = unsigned(idle + interval * count) * 1000u;
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
#endif
}

// A sender that pauses after a packet without an end mark waits for this
// side's acknowledgement before it counts the pause; a delayed acknowledgement
// (tens of milliseconds) would add to every such pause. Asking for quick
// acknowledgements after each arrival sends the pending one at once.
void acknowledgeNow(QTcpSocket* socket) {
#if defined(Q_OS_LINUX)
    const auto fd = socket->socketDescriptor();
    if (fd < 0)
        return;
    int on = 1;
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    Q_UNUSED(socket);
#endif
}

// A listener that closes requests from refused addresses as they come, so
// that they never take a slot number.
class Listener final : public QTcpServer {
  public:
    Listener(const SocketSlots& owner, QObject* parent) : QTcpServer(parent), m_owner(owner) {}

  protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor) || m_owner.isRefused(socket->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        addPendingConnection(socket);
    }

  private:
    const SocketSlots& m_owner;
};
} // namespace

SocketSlots::SocketSlots(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {
    qRegisterMetaType<kelvarn::ErrorInfo>();
    m_slots.push_back(std::make_unique<Slot>());
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        Slot& s = *m_slots[0];
        if (!s.connecting)
            return;
        releaseSocket(s);
        emit connectFailed(0, errorInfo(errors::kTimedOut));
    });
}

SocketSlots::~SocketSlots() {
    for (auto& s : m_slots)
        releaseSocket(*s);
}

SocketSlots::Busy::~Busy() {
    if (--m_owner.m_busy > 0)
        return;
    // Nothing of this class is on the stack any more; deleteLater is safe now.
    std::vector<QPointer<QObject>> retired;
    retired.swap(m_owner.m_retired);
    for (const QPointer<QObject>& object : retired)
        if (object)
            object->deleteLater();
}

void SocketSlots::retire(QObject* object) {
    if (m_busy == 0) {
        object->deleteLater();
        return;
    }
    for (const QPointer<QObject>& r : m_retired)
        if (r == object)
            return;
    m_retired.emplace_back(object);
}

SocketSlots::Slot& SocketSlots::slotAt(int slot) {
    return *m_slots.at(std::size_t(slot));
}

SocketSlots::State SocketSlots::state(int slot) const {
    if (slot < 0 || slot >= int(m_slots.size()))
        return Closed;
    const Slot& s = *m_slots[std::size_t(slot)];
    if (s.server && s.server->isListening())
        return Listening;
    if (!s.socket)
        return Closed;
    if (s.remoteClosed)
        return Closing;
    switch (s.socket->state()) {
    case QAbstractSocket::ConnectedState:
        return Connected;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return Connecting;
    default:
        return Closed;
    }
}

std::optional<ErrorInfo> SocketSlots::listen(quint16 port) {
    Slot& s = slotAt(0);
    releaseSocket(s);
    auto* server = new Listener(*this, this);
    if (!server->listen(QHostAddress::Any, port)) {
        const ErrorInfo error = errorFromSocket(server->serverError());
        delete server;
        return error;
    }
    server->setMaxPendingConnections(64);
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        // A refused request leaves nothing pending.
        if (!server->hasPendingConnections())
            return;
        Busy busy(*this);
        emit connectionRequest(0);
    });
    s.server = server;
    return std::nullopt;
}

void SocketSlots::connectTo(const QString& host, quint16 port) {
    Slot& s = slotAt(0);
    releaseSocket(s);
    auto* socket = new QTcpSocket(this);
    wire(0, socket);
    s.connecting = true;
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        Busy busy(*this);
        Slot& s0 = *m_slots[0];
        if (s0.socket != socket)
            return;
        s0.connecting = false;
        s0.sharedFrom = m_shared.size();
        m_connectTimer->stop();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        enableKeepAlive(socket);
        emit connected(0);
    });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError e) {
                Busy busy(*this);
                Slot& s0 = *m_slots[0];
                if (s0.socket != socket || !s0.connecting)
                    return;
                s0.connecting = false;
                m_connectTimer->stop();
                releaseSocket(s0);
                emit connectFailed(0, errorFromSocket(e));
            });
    m_connectTimer->start(kConnectTimeoutMs);
    socket->connectToHost(host, port);
}

bool SocketSlots::accept(int slot) {
    QTcpServer* server = slotAt(0).server;
    if (!server || !server->hasPendingConnections() || slot <= highest())
        return false;
    QTcpSocket* socket = server->nextPendingConnection();
    socket->setParent(this);
    while (highest() < slot)
        m_slots.push_back(std::make_unique<Slot>());
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    enableKeepAlive(socket);
    wire(slot, socket);
    // Data may have arrived before the slot existed.
    readLater(slot, socket);
    return true;
}

void SocketSlots::refuse() {
    QTcpServer* server = slotAt(0).server;
    if (!server || !server->hasPendingConnections())
        return;
    QTcpSocket* socket = server->nextPendingConnection();
    socket->abort();
    retire(socket);
}

void SocketSlots::refuseFrom(const QHostAddress& address) {
    if (!address.isNull() && !isRefused(address))
        m_refused.push_back(address);
}

bool SocketSlots::isRefused(const QHostAddress& address) const {
    for (const QHostAddress& a : m_refused)
        if (a.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    return false;
}

void SocketSlots::wire(int slot, QTcpSocket* socket) {
    Slot& s = slotAt(slot);
    // Without a bound the socket would take in everything a fast peer sends
    // while this side reads kReadChunk per turn.
    socket->setReadBufferSize(kReadBufferSize);
    s.socket = socket;
    // Items sent to all before this connection was made are not for it.
    s.sharedFrom = m_shared.size();
    s.remoteClosed = false;
    s.readQueued = false;
    s.received = 0;
    s.framer.reset();
    s.inbox.clear();
    if (!s.idle) {
        s.idle = new QTimer(this);
        s.idle->setSingleShot(true);
        s.idle->setTimerType(Qt::PreciseTimer);
        s.idle->setInterval(wire::Framer::kIdleFlushMs);
        connect(s.idle, &QTimer::timeout, this, [this, slot] {
            if (slot > highest())
                return;
            Busy busy(*this);
            Slot& t = slotAt(slot);
            if (auto packet = t.framer.flush()) {
                t.inbox.push_back({std::move(*packet), t.framer.continued()});
                deliver(slot);
            }
        });
    }
    s.outbox = new Outbox(socket);
    connect(s.outbox, &Outbox::drained, this, [this, slot, socket] {
        if (slot <= highest() && slotAt(slot).socket == socket)
            emit drained(slot);
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, slot, socket] {
        if (slot <= highest() && slotAt(slot).socket == socket)
            readSome(slot);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, slot, socket] {
        if (slot > highest() || slotAt(slot).socket != socket)
            return;
        Busy busy(*this);
        Slot& t = slotAt(slot);
        if (t.connecting)
            return;
        t.remoteClosed = true;
        // What the socket still holds, and what the framer keeps open, was
        // sent before the peer went: its last words are handled like the rest.
        // The socket's read buffer is bounded, so this is bounded work too.
        // A socket closed from this side has nothing left to read.
        if (socket->isReadable())
            for (QByteArray rest = socket->read(kReadChunk); !rest.isEmpty();
                 rest = socket->read(kReadChunk))
                take(t, rest);
        if (auto packet = t.framer.flush())
            t.inbox.push_back({std::move(*packet), t.framer.continued()});
        t.idle->stop();
        // The drop is announced after the last word; when a delivery of this
        // slot is under way further up the stack, that one announces it.
        t.dropPending = true;
        deliver(slot);
    });
}

void SocketSlots::take(Slot& s, const QByteArray& arrival) {
    if (arrival.isEmpty())
        return;
    if (s.framer.hasPending() && s.idle->isActive() &&
        s.lastArrival.elapsed() > wire::Framer::kIdleFlushMs) {
        // The idle time passed while this side was busy: the open packet
        // ended before this arrival, whose turn came first only by chance.
        s.idle->stop();
        if (auto packet = s.framer.flush())
            s.inbox.push_back({std::move(*packet), s.framer.continued()});
    }
    s.lastArrival.start();
    s.received += arrival.size();
    std::vector<QByteArray> packets = s.framer.feed(arrival);
    const qsizetype earlier = s.framer.continued();
    for (std::size_t i = 0; i < packets.size(); ++i)
        s.inbox.push_back({std::move(packets[i]), i == 0 ? earlier : 0});
    if (s.framer.hasPending())
        s.idle->start();
    else
        s.idle->stop();
}

void SocketSlots::readSome(int slot) {
    QTcpSocket* socket = slotAt(slot).socket;
    if (!socket)
        return;
    Busy busy(*this);
    acknowledgeNow(socket);
    take(slotAt(slot), socket->read(kReadChunk));
    deliver(slot);
    readLater(slot, socket);
}

void SocketSlots::readLater(int slot, QTcpSocket* socket) {
    // What one read left over, and what arrived while handlers let events run
    // (the socket signals no new arrival inside its own arrival handler), is
    // read on a later turn of the event loop, so that a flooding peer cannot
    // starve the others and nothing waits for a next arrival that may never come.
    if (slot > highest())
        return;
    Slot& s = slotAt(slot);
    if (s.socket != socket || s.readQueued || socket->bytesAvailable() <= 0)
        return;
    s.readQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, slot, socket] {
            if (slot > highest() || slotAt(slot).socket != socket)
                return;
            slotAt(slot).readQueued = false;
            readSome(slot);
        },
        Qt::QueuedConnection);
}

void SocketSlots::deliver(int slot) {
    // Handlers may let events run and so re-enter here for the same slot; the
    // outer call keeps delivering, so packets of one slot stay in order.
    Slot& s = slotAt(slot);
    if (s.delivering)
        return;
    s.delivering = true;
    while (slot <= highest()) {
        Slot& t = slotAt(slot);
        if (t.inbox.empty())
            break;
        Arrival arrival = std::move(t.inbox.front());
        t.inbox.pop_front();
        if (arrival.earlier > 0)
            emit packetContinued(slot, arrival.packet, arrival.earlier);
        else
            emit packetArrived(slot, arrival.packet);
    }
    if (slot > highest())
        return;
    Slot& t = slotAt(slot);
    t.delivering = false;
    // A handler that closed the slot meanwhile has cleared the flag.
    if (t.dropPending) {
        t.dropPending = false;
        emit dropped(slot);
    }
}

bool SocketSlots::send(int slot, const QByteArray& packet) {
    if (state(slot) != Connected)
        return false;
    Busy busy(*this);
    // What was sent to all before goes first.
    takeShare(slot, Outbox::When::EndOfTurn);
    return sendNow(slot, packet, Outbox::When::EndOfTurn);
}

bool SocketSlots::sendNow(int slot, const QByteArray& packet, Outbox::When when) {
    if (state(slot) != Connected)
        return false;
    Slot& s = slotAt(slot);
    if (unsentBytes(slot) > kMaxUnsentBytes) {
        s.socket->abort();
        return false;
    }
    s.outbox->send(packet, when);
    return true;
}

bool SocketSlots::sendToAll(const QByteArray& packet, int first, int except) {
    if (packet.isEmpty())
        return false;
    first = std::max(first, 0);
    if (!wire::isItemKind(packet[0])) {
        QPointer<SocketSlots> alive(this);
        bool sent = false;
        for (int i = first; alive && i <= highest(); ++i)
            if (i != except && send(i, packet))
                sent = true;
        return sent;
    }
    bool anyone = false;
    for (int i = first; i <= highest() && !anyone; ++i)
        anyone = i != except && state(i) == Connected;
    if (!anyone)
        return false;
    // Kept once: appending to the turn's shared items costs the same for one
    // peer as for thirty, where a copy per peer cost more than all the rest.
    if (!m_sharedRuns.empty() && m_sharedRuns.back().first == first &&
        m_sharedRuns.back().except == except)
        m_sharedRuns.back().end += packet.size();
    else
        m_sharedRuns.push_back({m_shared.size() + packet.size(), first, except});
    m_shared += packet;
    if (!m_turnEndQueued) {
        m_turnEndQueued = true;
        QMetaObject::invokeMethod(this, &SocketSlots::endTurn, Qt::QueuedConnection);
    }
    return true;
}

void SocketSlots::takeShare(int slot, Outbox::When when) {
    Slot& s = slotAt(slot);
    const qsizetype from = s.sharedFrom;
    if (from >= m_shared.size())
        return;
    s.sharedFrom = m_shared.size();
    if (state(slot) != Connected)
        return;
    // The runs meant for this slot, joined where they touch; nearly always
    // one piece, and the whole turn's items for a slot that sent none.
    QByteArray share;
    qsizetype pieceFrom = -1, pieceTo = -1;
    qsizetype runFrom = 0;
    const auto addPiece = [&] {
        if (pieceFrom < 0)
            return;
        if (share.isEmpty() && pieceFrom == 0 && pieceTo == m_shared.size())
            share = m_shared;
        else
            share += QByteArrayView(m_shared).sliced(pieceFrom, pieceTo - pieceFrom);
        pieceFrom = pieceTo = -1;
    };
    for (const SharedRun& run : m_sharedRuns) {
        const qsizetype a = std::max(runFrom, from);
        runFrom = run.end;
        if (a >= run.end || slot < run.first || slot == run.except)
            continue;
        if (pieceTo != a)
            addPiece();
        if (pieceFrom < 0)
            pieceFrom = a;
        pieceTo = run.end;
    }
    addPiece();
    if (!share.isEmpty())
        sendNow(slot, share, when);
}

void SocketSlots::endTurn() {
    Busy busy(*this);
    QPointer<SocketSlots> alive(this);
    // A write that fails reports the drop at once, and what the dropped peer
    // said last may be forwarded meanwhile: go round until every slot has
    // taken everything.
    for (bool again = true; alive && again;) {
        again = false;
        for (int i = 0; alive && i <= highest(); ++i) {
            if (slotAt(i).sharedFrom < m_shared.size()) {
                takeShare(i, Outbox::When::Now);
                again = true;
            }
        }
    }
    if (!alive)
        return;
    m_shared.clear();
    m_sharedRuns.clear();
    for (auto& s : m_slots)
        s->sharedFrom = 0;
    m_turnEndQueued = false;
}

bool SocketSlots::sendRest(int slot, const QByteArray& soFar, const QByteArray& rest) {
    if (state(slot) != Connected)
        return false;
    Busy busy(*this);
    takeShare(slot, Outbox::When::EndOfTurn);
    return slotAt(slot).outbox->sendRest(soFar, rest);
}

qint64 SocketSlots::unsentBytes(int slot) const {
    if (slot < 0 || slot > highest())
        return 0;
    const Slot& s = *m_slots[std::size_t(slot)];
    if (!s.socket)
        return 0;
    return s.socket->bytesToWrite() + (s.outbox ? s.outbox->queuedBytes() : 0);
}

qint64 SocketSlots::unacknowledgedBytes(int slot) const {
    if (slot < 0 || slot > highest())
        return 0;
    const Slot& s = *m_slots[std::size_t(slot)];
    if (!s.socket)
        return 0;
    return (s.outbox ? s.outbox->queuedBytes() : 0) + kelvarn::unacknowledgedBytes(s.socket);
}

void SocketSlots::releaseSocket(Slot& s) {
    if (s.socket) {
        QTcpSocket* socket = s.socket;
        s.socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        retire(socket);
    }
    s.outbox = nullptr;
    if (s.server) {
        QTcpServer* server = s.server;
        s.server = nullptr;
        server->disconnect(this);
        server->close();
        retire(server);
    }
    if (s.idle)
        s.idle->stop();
    s.framer.reset();
    s.inbox.clear();
    s.remoteClosed = false;
    s.dropPending = false;
    s.readQueued = false;
    s.connecting = false;
}

void SocketSlots::close(int slot) {
    if (slot < 0 || slot > highest())
        return;
    Slot& s = slotAt(slot);
    if (slot == 0 && s.connecting)
        m_connectTimer->stop();
    if (s.socket && s.socket->state() == QAbstractSocket::ConnectedState) {
        // Let what was sent leave, paced, before the connection goes.
        takeShare(slot, Outbox::When::EndOfTurn);
        QTcpSocket* socket = s.socket;
        s.socket = nullptr;
        socket->disconnect(this);
        if (s.outbox) {
            s.outbox->disconnect(this);
            s.outbox->closeWhenSent();
        } else {
            socket->disconnectFromHost();
        }
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            retire(socket);
        } else {
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] { retire(socket); });
            QTimer::singleShot(kCloseGraceMs, socket, [this, socket] {
                socket->disconnect(this);
                socket->abort();
                retire(socket);
            });
        }
    }
    releaseSocket(s);
}

void SocketSlots::destroyHighest() {
    if (highest() < 1)
        return;
    close(highest());
    Slot& s = *m_slots.back();
    if (s.idle)
        retire(s.idle);
    m_slots.pop_back();
}

qint64 SocketSlots::heldBytes(int slot) const {
    if (slot < 0 || slot > highest())
        return 0;
    const Slot& s = *m_slots[std::size_t(slot)];
    return s.framer.buffered() + (s.socket ? s.socket->bytesAvailable() : 0);
}

qint64 SocketSlots::receivedBytes(int slot) const {
    if (slot < 0 || slot > highest())
        return 0;
    return m_slots[std::size_t(slot)]->received;
}

int SocketSlots::discards(int slot) const {
    if (slot < 0 || slot > highest())
        return 0;
    return m_slots[std::size_t(slot)]->framer.discards();
}

quint16 SocketSlots::remotePort(int slot) const {
    if (slot < 0 || slot > highest() || !m_slots[std::size_t(slot)]->socket)
        return 0;
    return m_slots[std::size_t(slot)]->socket->peerPort();
}

QHostAddress SocketSlots::peerAddress(int slot) const {
    if (slot < 0 || slot > highest() || !m_slots[std::size_t(slot)]->socket)
        return {};
    return m_slots[std::size_t(slot)]->socket->peerAddress();
}

QString SocketSlots::localAddress() {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp) ||
            (iface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace kelvarn
