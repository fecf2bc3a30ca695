#include "net/connection.h"

#include <QTcpSocket>
#include <QTimer>

#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace kelvarn::net {

namespace {
// A peer that vanishes without a word (power cut, pulled cable) is noticed by
// the system's keep-alive probes instead of holding its slot for hours.
void enableKeepAlive(QTcpSocket* socket) {
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#if defined(Q_OS_LINUX)
    const auto fd = socket->socketDescriptor();
    if (fd < 0)
        return;
    int idle = Connection::kKeepAliveIdleSeconds;
    int interval = Connection::kKeepAliveIntervalSeconds;
    int count = Connection::kKeepAliveProbes;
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
} // namespace

Connection::Connection(QTcpSocket* socket, bool accepted, QObject* parent)
    : QObject(parent), m_socket(socket) {
    // Without a bound the socket would take in everything a fast peer sends
    // while this side reads kReadChunk per turn.
    socket->setReadBufferSize(kReadBufferSize);
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setTimerType(Qt::PreciseTimer);
    m_idle->setInterval(wire::Framer::kIdleFlushMs);
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (auto packet = m_framer.flush()) {
            m_inbox.push_back({std::move(*packet), m_framer.continued()});
            deliver();
        }
    });
    m_outbox = new Outbox(socket);
    connect(socket, &QTcpSocket::readyRead, this, &Connection::readSome);
    connect(socket, &QTcpSocket::disconnected, this, &Connection::remoteClose);
    if (accepted) {
        configureConnected();
        // Data may have arrived before the connection was taken.
        readLater();
    }
}

void Connection::configureConnected() {
    if (!m_socket)
        return;
    m_established = true;
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    enableKeepAlive(m_socket);
}

QTcpSocket* Connection::socket() const {
    return m_socket;
}

QTcpSocket* Connection::release() {
    QTcpSocket* socket = m_socket;
    if (socket)
        socket->disconnect(this);
    m_socket = nullptr;
    m_idle->stop();
    m_framer.reset();
    m_inbox.clear();
    m_remoteClosed = false;
    m_dropPending = false;
    m_readQueued = false;
    return socket;
}

qint64 Connection::heldBytes() const {
    return m_framer.buffered() + (m_socket ? m_socket->bytesAvailable() : 0);
}

void Connection::take(const QByteArray& arrival) {
    if (arrival.isEmpty())
        return;
    if (m_framer.hasPending() && m_idle->isActive() &&
        m_lastArrival.elapsed() > wire::Framer::kIdleFlushMs) {
        // The idle time passed while this side was busy: the open packet
        // ended before this arrival, whose turn came first only by chance.
        m_idle->stop();
        if (auto packet = m_framer.flush())
            m_inbox.push_back({std::move(*packet), m_framer.continued()});
    }
    m_lastArrival.start();
    m_received += arrival.size();
    std::vector<QByteArray> packets = m_framer.feed(arrival);
    const qsizetype earlier = m_framer.continued();
    for (std::size_t i = 0; i < packets.size(); ++i)
        m_inbox.push_back({std::move(packets[i]), i == 0 ? earlier : 0});
    if (m_framer.hasPending())
        m_idle->start();
    else
        m_idle->stop();
}

void Connection::deliverPending() {
    if (!m_framer.hasPending())
        return;
    m_idle->stop();
    if (auto packet = m_framer.flush()) {
        m_inbox.push_back({std::move(*packet), m_framer.continued()});
        deliver();
    }
}

void Connection::readSome() {
    QTcpSocket* socket = m_socket;
    if (!socket)
        return;
    acknowledgeNow(socket);
    take(socket->read(kReadChunk));
    QPointer<Connection> alive(this);
    deliver();
    if (alive)
        readLater();
}

void Connection::readLater() {
    // What one read left over, and what arrived while handlers let events run
    // (the socket signals no new arrival inside its own arrival handler), is
    // read on a later turn of the event loop, so that a flooding peer cannot
    // starve the others and nothing waits for a next arrival that may never come.
    QTcpSocket* socket = m_socket;
    if (!socket || m_readQueued || socket->bytesAvailable() <= 0)
        return;
    m_readQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, socket] {
            if (m_socket != socket)
                return;
            m_readQueued = false;
            readSome();
        },
        Qt::QueuedConnection);
}

void Connection::deliver() {
    // Handlers may let events run and so re-enter here; the outer call keeps
    // delivering, so packets stay in order.
    if (m_delivering)
        return;
    m_delivering = true;
    QPointer<Connection> alive(this);
    while (alive && m_socket && !m_inbox.empty()) {
        Arrival arrival = std::move(m_inbox.front());
        m_inbox.pop_front();
        if (arrival.earlier > 0)
            emit packetContinued(arrival.packet, arrival.earlier);
        else
            emit packetArrived(arrival.packet);
    }
    if (!alive)
        return;
    m_delivering = false;
    // A handler that released the connection meanwhile has cleared the flag.
    if (m_dropPending) {
        m_dropPending = false;
        emit dropped();
    }
}

void Connection::remoteClose() {
    QTcpSocket* socket = m_socket;
    if (!socket || !m_established)
        return;
    m_remoteClosed = true;
    // What the socket still holds, and what the framer keeps open, was sent
    // before the peer went: its last words are handled like the rest. The
    // socket's read buffer is bounded, so this is bounded work too. A socket
    // closed from this side has nothing left to read.
    if (socket->isReadable())
        for (QByteArray rest = socket->read(kReadChunk); !rest.isEmpty();
             rest = socket->read(kReadChunk))
            take(rest);
    if (auto packet = m_framer.flush())
        m_inbox.push_back({std::move(*packet), m_framer.continued()});
    m_idle->stop();
    // The drop is announced after the last word; when a delivery is under
    // way further up the stack, that one announces it.
    m_dropPending = true;
    deliver();
}

} // namespace kelvarn::net
