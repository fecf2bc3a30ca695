/*
 * Sets up two loopback listeners on ports the system picks. Control peers get a fixed greeting,
 * and whatever they send is read and dropped. Each read on a drawing connection is written, as it
 * came, to every other drawing connection.
 */
#include "bare_forwarder.h"

namespace kelvarn::bench {

BareForwarder::BareForwarder(QObject* parent) : QObject(parent) {
    connect(&m_control, &QTcpServer::newConnection, this, &BareForwarder::acceptControl);
    connect(&m_drawing, &QTcpServer::newConnection, this, &BareForwarder::acceptDrawing);
}

// Port 0 lets the system choose. If the control listener fails, the drawing listener is never
// tried.
bool BareForwarder::start() {
    return m_control.listen(QHostAddress::LocalHost, 0) &&
           m_drawing.listen(QHostAddress::LocalHost, 0);
}

void BareForwarder::acceptControl() {
    // One newConnection signal can stand for several waiting peers, so the loop takes them all.
    while (QTcpSocket* s = m_control.nextPendingConnection()) {
        s->setParent(this);
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        s->write("X:Odessa:1x++");
        s->write("S:Connected++");
        connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
    }
}

void BareForwarder::acceptDrawing() {
    while (QTcpSocket* s = m_drawing.nextPendingConnection()) {
        s->setParent(this);
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_draws.push_back(s);
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            const QByteArray data = s->readAll();
            // Reads are passed on without regard to item boundaries, and never back to their
            // sender.
            for (QTcpSocket* other : m_draws)
                if (other != s)
                    other->write(data);
        });
    }
}

} // namespace kelvarn::bench
