/*
 * Stands in for a host on two loopback servers. listen() connects the accept handlers before
 * listening, keeps the latest accepted socket of each server and appends whatever the control peer
 * sends to received. send() writes to the control socket, so a connection must be accepted first.
 */
#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

namespace kelvarn::test {

// A host stand-in: a listening server that hands out its accepted socket.
struct FakeHost {
    QTcpServer control;
    QTcpServer drawing;
    QTcpSocket* peer = nullptr;
    QTcpSocket* peerDrawing = nullptr;
    QByteArray received;

    bool listen(quint16 controlPort, quint16 drawPort) {
        QObject::connect(&control, &QTcpServer::newConnection, [this] {
            // A later connection replaces the earlier pointer.
            peer = control.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { received += peer->readAll(); });
        });
        QObject::connect(&drawing, &QTcpServer::newConnection,
                         [this] { peerDrawing = drawing.nextPendingConnection(); });
        return control.listen(QHostAddress::LocalHost, controlPort) &&
               drawing.listen(QHostAddress::LocalHost, drawPort);
    }
    void send(const QByteArray& b) {
        peer->write(b);
        peer->flush();
    }
};

} // namespace kelvarn::test
