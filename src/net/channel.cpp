/*
 * Keeps one channel's numbered slots and turns their sockets into whole packets reported by slot
 * number. Slot 0 always exists and holds either the listener or the outgoing connection; accept()
 * appends peer slots, and wire() forwards each connection's signals tagged with its slot. Objects
 * finished inside a handler are handed to retire() and deleted only when the outermost Busy ends,
 * because a signal further up the stack may still be using them. Item packets sent to several
 * slots are written once into a shared buffer, and each outbox is given a run of it. close() lets
 * the outbox finish sending before the socket goes.
 */
#include "net/channel.h"

#include "wire/kinds.h"

#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace kelvarn::net {

namespace {
// A listener that closes requests from refused addresses as they come, so
// that they never take a slot number.
class Listener final : public QTcpServer {
  public:
    // The owner's refusal list is read afresh for every incoming connection, so refuseFrom()
    // applies to the very next request.
    Listener(const Channel& owner, QObject* parent) : QTcpServer(parent), m_owner(owner) {}

  protected:
    // A refused request, or a descriptor the socket cannot take, is aborted here and never becomes
    // pending, so it never reaches accept() and never uses up a slot number.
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
    const Channel& m_owner;
};
} // namespace

// Slot 0 is created up front, so highest() is never below 0 and slotAt(0) is always valid.
Channel::Channel(QString name, QObject* parent) : QObject(parent), m_name(std::move(name)) {
    qRegisterMetaType<kelvarn::ErrorInfo>();
    m_slots.push_back(std::make_unique<Slot>());
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    // The timeout is ignored once slot 0 is no longer connecting, because connected or
    // errorOccurred already ended the attempt.
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        Slot& s = *m_slots[0];
        if (!s.connecting)
            return;
        release(s);
        emit connectFailed(0, errorInfo(errors::kTimedOut));
    });
}

// Releasing each slot here, while no handler is running, sends everything retire() receives
// straight to deleteLater.
Channel::~Channel() {
    for (auto& s : m_slots)
        release(*s);
}

// Only the outermost Busy flushes. The list is swapped out first, and the QPointers skip objects
// that were already destroyed.
Channel::Busy::~Busy() {
    if (--m_owner.m_busy > 0)
        return;
    // Nothing of this class is on the stack any more; deleteLater is safe now.
    std::vector<QPointer<QObject>> retired;
    retired.swap(m_owner.m_retired);
    for (const QPointer<QObject>& object : retired)
        if (object)
            object->deleteLater();
}

// While any handler runs, the object is queued instead of deleted. It is queued only once, even
// though close() and its socket callbacks may retire the same socket more than once.
void Channel::retire(QObject* object) {
    if (m_busy == 0) {
        object->deleteLater();
        return;
    }
    for (const QPointer<QObject>& r : m_retired)
        if (r == object)
            return;
    m_retired.emplace_back(object);
}

// at() throws for a number outside the vector; the callers that take numbers from outside use
// slotIf, which returns null instead.
Channel::Slot& Channel::slotAt(int slot) {
    return *m_slots.at(std::size_t(slot));
}

const Channel::Slot* Channel::slotIf(int slot) const {
    if (slot < 0 || slot > highest())
        return nullptr;
    return m_slots[std::size_t(slot)].get();
}

QTcpSocket* Channel::socketOf(int slot) const {
    const Slot* s = slotIf(slot);
    return s && s->connection ? s->connection->socket() : nullptr;
}

Outbox* Channel::outboxOf(int slot) const {
    const Slot* s = slotIf(slot);
    return s && s->connection && s->connection->socket() ? s->connection->outbox() : nullptr;
}

const Outbox* Channel::outbox(int slot) const {
    return outboxOf(slot);
}

// The order of checks matters: a listener counts as Listening, and a remote close counts as
// Closing before the socket's own state is looked at.
Channel::State Channel::state(int slot) const {
    const Slot* s = slotIf(slot);
    if (!s)
        return Closed;
    if (s->server && s->server->isListening())
        return Listening;
    QTcpSocket* socket = socketOf(slot);
    if (!socket)
        return Closed;
    if (s->connection->remoteClosed())
        return Closing;
    switch (socket->state()) {
    case QAbstractSocket::ConnectedState:
        return Connected;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return Connecting;
    default:
        return Closed;
    }
}

// Whatever slot 0 held before, a client socket or an older listener, is released first. On failure
// the server has no connections yet, so it is deleted at once and the error is returned.
std::optional<ErrorInfo> Channel::listen(quint16 port) {
    Slot& s = slotAt(0);
    release(s);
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

// Each handler compares slot 0's connection with the one it captured, so late signals from an
// attempt that has since been released are ignored.
void Channel::connectTo(const QString& host, quint16 port) {
    Slot& s = slotAt(0);
    release(s);
    auto* socket = new QTcpSocket(this);
    auto* connection = new Connection(socket, false, this);
    wire(0, connection);
    s.connecting = true;
    connect(socket, &QTcpSocket::connected, this, [this, connection] {
        Busy busy(*this);
        Slot& s0 = *m_slots[0];
        if (s0.connection != connection)
            return;
        s0.connecting = false;
        m_connectTimer->stop();
        connection->configureConnected();
        ++m_slotsChanged;
        emit connected(0);
    });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, connection](QAbstractSocket::SocketError e) {
                Busy busy(*this);
                Slot& s0 = *m_slots[0];
                if (s0.connection != connection || !s0.connecting)
                    return;
                s0.connecting = false;
                m_connectTimer->stop();
                release(s0);
                emit connectFailed(0, errorFromSocket(e));
            });
    // The timer starts before connectToHost, so a failure that is reported at once still finds it
    // running and stops it.
    m_connectTimer->start(kConnectTimeoutMs);
    socket->connectToHost(host, port);
}

// Every number between the old highest slot and the new one gets an empty slot. For example, with
// highest 2, accept(5) creates slots 3, 4 and 5, and slots 3 and 4 stay Closed.
bool Channel::accept(int slot) {
    QTcpServer* server = slotAt(0).server;
    if (!server || !server->hasPendingConnections() || slot <= highest())
        return false;
    QTcpSocket* socket = server->nextPendingConnection();
    socket->setParent(this);
    while (highest() < slot)
        m_slots.push_back(std::make_unique<Slot>());
    wire(slot, new Connection(socket, true, this));
    ++m_slotsChanged;
    return true;
}

void Channel::refuse() {
    QTcpServer* server = slotAt(0).server;
    if (!server || !server->hasPendingConnections())
        return;
    QTcpSocket* socket = server->nextPendingConnection();
    socket->abort();
    retire(socket);
}

void Channel::refuseFrom(const QHostAddress& address) {
    if (!address.isNull() && !isRefused(address))
        m_refused.push_back(address);
}

// TolerantConversion makes an IPv4-mapped IPv6 address match its plain IPv4 form.
bool Channel::isRefused(const QHostAddress& address) const {
    for (const QHostAddress& a : m_refused)
        if (a.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    return false;
}

// The slot is captured by value. The drained handler also checks that the connection still owns
// the slot, because the outbox can outlive it after close().
void Channel::wire(int slot, Connection* connection) {
    slotAt(slot).connection = connection;
    // Every handler runs inside a Busy: it may close this very slot.
    connect(connection, &Connection::packetArrived, this, [this, slot](const QByteArray& p) {
        Busy busy(*this);
        emit packetArrived(slot, p);
    });
    connect(connection, &Connection::packetContinued, this,
            [this, slot](const QByteArray& p, qsizetype earlier) {
                Busy busy(*this);
                emit packetContinued(slot, p, earlier);
            });
    connect(connection, &Connection::dropped, this, [this, slot] {
        Busy busy(*this);
        emit dropped(slot);
    });
    connect(connection->outbox(), &Outbox::drained, this, [this, slot, connection] {
        if (slot <= highest() && slotAt(slot).connection == connection)
            emit drained(slot);
    });
}

bool Channel::send(int slot, const QByteArray& packet, std::optional<Outbox::After> after) {
    if (state(slot) != Connected || packet.isEmpty())
        return false;
    // The Busy covers the abort and the outbox call, whose signals may run handlers that retire
    // objects.
    Busy busy(*this);
    // A peer holding more than kMaxUnsentBytes is aborted rather than queued further; the abort
    // then surfaces as a drop.
    if (unsentBytes(slot) > kMaxUnsentBytes) {
        socketOf(slot)->abort();
        return false;
    }
    outboxOf(slot)->send(packet, std::move(after));
    return true;
}

bool Channel::sendToAll(const QByteArray& packet, int first, int except) {
    if (packet.isEmpty())
        return false;
    first = std::max(first, 0);
    QPointer<Channel> alive(this);
    bool sent = false;
    // Non-item packets go slot by slot through send(). The alive pointer ends the loop if a
    // handler destroyed this channel.
    if (!wire::isItemKind(packet[0])) {
        for (int i = first; alive && i <= highest(); ++i)
            if (i != except && send(i, packet))
                sent = true;
        return sent;
    }
    // Kept once: an item sent to thirty peers costs what it costs for one,
    // where a copy or a queue entry per peer cost more than all the rest.
    // While the run sent last is open and goes to the same slots, the item
    // lengthens it for all of them.
    if (m_run && m_run->open && m_runFirst == first && m_runExcept == except &&
        m_runSlots == m_slotsChanged && m_run->bytes == m_shared &&
        m_run->end + packet.size() - m_runStart <= Outbox::kMaxWriteBytes &&
        m_shared->size() == m_run->end) {
        // The open run grows only when it has the same first and except, no slot has changed, it
        // still points into m_shared, nothing was appended after its end, and the total stays
        // within Outbox::kMaxWriteBytes. For example, a run starting at byte 100 and ending at 400
        // takes a 200-byte item only if 500 bytes is within that limit.
        m_shared->append(packet);
        m_run->end = m_shared->size();
        return m_runReached;
    }
    // The previous run is marked closed so that it no longer grows.
    if (m_run) {
        m_run->open = false;
        m_run.reset();
    }
    // When only this channel holds the buffer, it is emptied and reused. Otherwise it keeps
    // growing until it passes kSharedBufferBytes, after which a fresh buffer is started and the
    // old one is left to the outboxes still holding it.
    if (m_shared && m_shared.use_count() == 1)
        m_shared->resize(0); // nobody holds any of it any more
    else if (!m_shared || m_shared->size() > kSharedBufferBytes)
        m_shared = std::make_shared<QByteArray>();
    // The new run begins at this offset, and every outbox is given the same offset.
    const qsizetype from = m_shared->size();
    m_shared->append(packet);
    m_run = std::make_shared<SharedRun>(SharedRun{m_shared, m_shared->size(), true});
    m_runStart = from;
    m_runFirst = first;
    m_runExcept = except;
    m_runSlots = m_slotsChanged;
    Busy busy(*this);
    for (int i = first; alive && i <= highest(); ++i) {
        if (i == except || state(i) != Connected)
            continue;
        if (unsentBytes(i) > kMaxUnsentBytes) {
            socketOf(i)->abort();
            continue;
        }
        outboxOf(i)->sendRun(m_run, from);
        sent = true;
    }
    // The result is remembered so that later items appended to this run report the same reach.
    m_runReached = sent;
    return sent;
}

// The slot is closed whether or not the packet could be queued.
void Channel::sendLast(int slot, const QByteArray& packet) {
    if (state(slot) == Connected) {
        Busy busy(*this);
        outboxOf(slot)->sendLast(packet);
    }
    close(slot);
}

void Channel::pauseAfterLast(int slot, int pauseMs) {
    if (Outbox* o = outboxOf(slot))
        o->pauseAfterLast(pauseMs);
}

void Channel::holdChat(int slot, bool hold, std::optional<Outbox::After> after) {
    if (Outbox* o = outboxOf(slot)) {
        Busy busy(*this);
        o->holdChat(hold, std::move(after));
    }
}

void Channel::queueAfter(int slot, const Outbox::After& after) {
    if (Outbox* o = outboxOf(slot))
        o->queueAfter(after);
}

void Channel::follow(int slot, const Channel& leader, int leaderSlot) {
    if (Outbox* o = outboxOf(slot))
        o->follow(leader.outboxOf(leaderSlot));
}

void Channel::deliverPending(int slot) {
    const Slot* s = slotIf(slot);
    if (s && s->connection && s->connection->socket()) {
        Busy busy(*this);
        s->connection->deliverPending();
    }
}

char Channel::pendingLetter(int slot) const {
    const Slot* s = slotIf(slot);
    return s && s->connection && s->connection->socket() ? s->connection->pendingLetter() : 0;
}

// This adds the socket's write buffer to what is still queued in the outbox.
qint64 Channel::unsentBytes(int slot) const {
    QTcpSocket* socket = socketOf(slot);
    if (!socket)
        return 0;
    const Outbox* o = outboxOf(slot);
    return socket->bytesToWrite() + (o ? o->queuedBytes() : 0);
}

qint64 Channel::unacknowledgedBytes(int slot) const {
    QTcpSocket* socket = socketOf(slot);
    if (!socket)
        return 0;
    const Outbox* o = outboxOf(slot);
    return (o ? o->queuedBytes() : 0) + net::unacknowledgedBytes(socket);
}

// Bumping m_slotsChanged stops any open broadcast run from growing to a changed set of slots. The
// byte and discard counts are copied into the slot before the connection goes, and signals are
// disconnected before the abort so that the abort reaches no handler here.
void Channel::release(Slot& s) {
    ++m_slotsChanged;
    if (s.connection) {
        Connection* connection = s.connection;
        s.connection = nullptr;
        s.received = connection->receivedBytes();
        s.discards = connection->discards();
        connection->disconnect(this);
        if (QTcpSocket* socket = connection->release()) {
            socket->disconnect(this);
            socket->abort();
            retire(socket);
        }
        retire(connection);
    }
    if (s.server) {
        QTcpServer* server = s.server;
        s.server = nullptr;
        server->disconnect(this);
        server->close();
        retire(server);
    }
    s.connecting = false;
}

void Channel::close(int slot) {
    if (slot < 0 || slot > highest())
        return;
    Slot& s = slotAt(slot);
    if (slot == 0 && s.connecting)
        m_connectTimer->stop();
    QTcpSocket* socket = socketOf(slot);
    // Only a connected socket gets the paced shutdown; every other state falls through to
    // release(), which aborts.
    if (socket && socket->state() == QAbstractSocket::ConnectedState) {
        // Let what was sent leave, paced, before the connection goes: the
        // outbox lives on with its socket.
        Connection* connection = s.connection;
        s.connection = nullptr;
        s.received = connection->receivedBytes();
        s.discards = connection->discards();
        connection->disconnect(this);
        // This detaches the socket from the connection. The socket is already held in a local
        // variable, so the return value is not needed.
        connection->release();
        socket->disconnect(this);
        retire(connection);
        Outbox* outbox = connection->outbox();
        if (outbox) {
            outbox->disconnect(this);
            outbox->closeWhenSent();
        } else {
            socket->disconnectFromHost();
        }
        // The socket is retired either when it disconnects or after kCloseGraceMs, when it is
        // aborted, whichever comes first.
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
    release(s);
}

// Slot 0 is never destroyed; only peer slots are.
void Channel::destroyHighest() {
    if (highest() < 1)
        return;
    close(highest());
    m_slots.pop_back();
}

qint64 Channel::heldBytes(int slot) const {
    const Slot* s = slotIf(slot);
    return s && s->connection ? s->connection->heldBytes() : 0;
}

// After the connection is gone, the counts saved by release() or close() are reported.
qint64 Channel::receivedBytes(int slot) const {
    const Slot* s = slotIf(slot);
    if (!s)
        return 0;
    return s->connection ? s->connection->receivedBytes() : s->received;
}

int Channel::discards(int slot) const {
    const Slot* s = slotIf(slot);
    if (!s)
        return 0;
    return s->connection ? s->connection->discards() : s->discards;
}

quint16 Channel::remotePort(int slot) const {
    QTcpSocket* socket = socketOf(slot);
    return socket ? socket->peerPort() : 0;
}

QHostAddress Channel::peerAddress(int slot) const {
    QTcpSocket* socket = socketOf(slot);
    return socket ? socket->peerAddress() : QHostAddress();
}

QString Channel::localAddress() {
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

} // namespace kelvarn::net
