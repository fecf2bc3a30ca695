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
    auto* server = new QTcpServer(this);
    if (!server->listen(QHostAddress::Any, port)) {
        const ErrorInfo error = errorFromSocket(server->serverError());
        delete server;
        return error;
    }
    server->setMaxPendingConnections(64);
    connect(server, &QTcpServer::newConnection, this, [this] {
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

void SocketSlots::wire(int slot, QTcpSocket* socket) {
    Slot& s = slotAt(slot);
    // Without a bound the socket would take in everything a fast peer sends
    // while this side reads kReadChunk per turn.
    socket->setReadBufferSize(kReadBufferSize);
    s.socket = socket;
    s.remoteClosed = false;
    s.readQueued = false;
    s.received = 0;
    s.framer.reset();
    s.inbox.clear();
    if (!s.idle) {
        s.idle = new QTimer(this);
        s.idle->setSingleShot(true);
        s.idle->setTimerType(Qt::PreciseTimer);
        s.idle->setInterval(packets::Framer::kIdleFlushMs);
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
        s.lastArrival.elapsed() > packets::Framer::kIdleFlushMs) {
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
    Slot& s = slotAt(slot);
    Busy busy(*this);
    if (unsentBytes(slot) > kMaxUnsentBytes) {
        s.socket->abort();
        return false;
    }
    s.outbox->send(packet);
    return true;
}

bool SocketSlots::sendRest(int slot, const QByteArray& soFar, const QByteArray& rest) {
    if (state(slot) != Connected)
        return false;
    Busy busy(*this);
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
