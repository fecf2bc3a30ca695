#include "session/outbox.h"

#include "session/packets.h"

#include <QTcpSocket>
#include <QTimer>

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

void Outbox::send(const QByteArray& packet) {
    if (packet.isEmpty())
        return;
    if (m_holding || !m_queue.empty()) {
        m_lastOpen.clear();
        m_queue.push_back(packet);
        m_queuedBytes += packet.size();
        if (m_queuedBytes > kMaxQueuedBytes)
            release();
        return;
    }
    write(packet);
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

void Outbox::write(const QByteArray& packet) {
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    const bool open = !packets::isTerminatedKind(packet[0]);
    m_lastOpen = open ? packet : QByteArray();
    m_socket->write(packet);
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
        if (unacknowledged() > 0) {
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
    release();
}

void Outbox::release() {
    m_holding = false;
    m_timer->stop();
    const bool unpaced = m_queuedBytes > kMaxQueuedBytes;
    QPointer<Outbox> alive(this);
    while (alive && !m_queue.empty() && (unpaced || !m_holding)) {
        QByteArray packet = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= packet.size();
        write(packet);
    }
    if (!alive || !isIdle())
        return;
    emit drained();
    if (alive && m_closing)
        finish();
}

void Outbox::finish() {
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
}

qint64 Outbox::unacknowledged() const {
    if (!m_socket)
        return 0;
    qint64 waiting = m_socket->bytesToWrite();
#if defined(Q_OS_LINUX)
    // Bytes the system has not had acknowledged by the receiver yet.
    int unsent = 0;
    const auto fd = m_socket->socketDescriptor();
    if (fd >= 0 && ::ioctl(int(fd), SIOCOUTQ, &unsent) == 0)
        waiting += unsent;
#endif
    return waiting;
}

} // namespace kelvarn
