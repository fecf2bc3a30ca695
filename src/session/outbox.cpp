#include "session/outbox.h"

#include "wire/messages.h"

#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#if defined(Q_OS_LINUX)
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace kelvarn {

Outbox::Outbox(QTcpSocket* socket) : QObject(socket), m_socket(socket) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &Outbox::poll);
}

void Outbox::send(const QByteArray& packet, When when) {
    if (packet.isEmpty())
        return;
    // Whatever follows an unterminated packet ends the chance of its late rest.
    if (!m_lastOpen.isEmpty())
        m_lastOpen.clear();
    m_queuedBytes += packet.size();
    if (!m_queue.empty() && wire::mayShareWrite(m_queue.back()[0], packet[0]) &&
        m_queue.back().size() + packet.size() <= kMaxWriteBytes) {
        // Joined to the run of items waiting before it; the run grows
        // geometrically, so a long burst costs no more than its bytes.
        QByteArray& run = m_queue.back();
        const qsizetype needed = run.size() + packet.size();
        if (run.capacity() < needed || !run.isDetached())
            run.reserve(std::max(
                {needed, std::min(2 * run.size(), qsizetype(kMaxWriteBytes)), qsizetype(1024)}));
        run.append(packet);
    } else {
        m_queue.push_back(packet);
    }
    if (m_holding) {
        if (m_queuedBytes > kMaxQueuedBytes)
            pump();
        return;
    }
    // An item waits for the others of this turn, unless a full write of them
    // is waiting already.
    if (when == When::EndOfTurn && wire::isItemKind(packet[0]) && m_queuedBytes < kMaxWriteBytes)
        pumpAtEndOfTurn();
    else
        pump();
}

bool Outbox::sendRest(const QByteArray& soFar, const QByteArray& rest) {
    if (m_lastOpen.isEmpty() || m_lastOpen != soFar || !m_queue.empty() || !m_socket ||
        m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    m_socket->write(rest);
    m_socket->flush();
    if (m_socket)
        m_lastOpen += rest;
    // The gap starts again from the rest.
    hold();
    return true;
}

void Outbox::closeWhenSent() {
    m_closing = true;
    if (isIdle())
        finish();
}

void Outbox::pumpAtEndOfTurn() {
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pumpQueued = false;
            pump();
        },
        Qt::QueuedConnection);
}

void Outbox::pump(bool gapEnded) {
    const bool unpaced = m_queuedBytes > kMaxQueuedBytes;
    QPointer<Outbox> alive(this);
    bool wrote = false;
    while (alive && !m_queue.empty() && (unpaced || !m_holding)) {
        // An element of the queue is one packet or a run of items (see send).
        QByteArray bytes = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= bytes.size();
        write(bytes);
        wrote = true;
    }
    if (!alive || !isIdle() || !(wrote || gapEnded))
        return;
    emit drained();
    if (alive && m_closing)
        finish();
}

void Outbox::write(const QByteArray& bytes) {
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // An unterminated packet always leaves on its own: it is never joined.
    const bool open = !wire::isTerminatedKind(bytes[0]);
    m_lastOpen = open ? bytes : QByteArray();
    m_socket->write(bytes);
    // A failed write reports the drop from inside flush().
    m_socket->flush();
    if (open && m_socket)
        hold();
}

void Outbox::hold() {
    m_holding = true;
    m_acknowledged = false;
    poll();
}

void Outbox::poll() {
    if (!m_holding)
        return;
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        // Nothing more can leave; what waited goes with the connection.
        m_queue.clear();
        m_queuedBytes = 0;
        m_holding = false;
        return;
    }
    if (!m_acknowledged) {
        if (unacknowledgedBytes(m_socket) > 0) {
            m_timer->start(kAckPollMs);
            return;
        }
        // The receiver has it; its idle rule runs from about now.
        m_acknowledged = true;
        m_timer->start(kGapMs);
        return;
    }
    if (m_timer->isActive())
        return;
    m_holding = false;
    pump(true);
}

void Outbox::finish() {
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
}

qint64 unacknowledgedBytes(const QTcpSocket* socket) {
    if (!socket)
        return 0;
    qint64 waiting = socket->bytesToWrite();
#if defined(Q_OS_LINUX)
    // Bytes the system has not had acknowledged by the receiver yet.
    int unacknowledged = 0;
    const auto fd = socket->socketDescriptor();
    if (fd >= 0 && ::ioctl(int(fd), SIOCOUTQ, &unacknowledged) == 0)
        waiting += unacknowledged;
#endif
    return waiting;
}

} // namespace kelvarn
