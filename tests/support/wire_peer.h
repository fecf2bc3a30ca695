#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace kelvarn::test {

// A raw TCP peer that sends exact bytes and collects what arrives, so tests
// can assert the bytes on the wire.
class WirePeer {
  public:
    QTcpSocket socket;
    QByteArray received;

    WirePeer() {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
    }

    bool connectTo(quint16 port, int timeoutMs = 5000) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; },
                               timeoutMs);
    }
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
    // Waits until the received bytes contain `bytes`.
    bool waitFor(const QByteArray& bytes, int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return received.contains(bytes); }, timeoutMs);
    }
    bool waitForClose(int timeoutMs = 5000) {
        return QTest::qWaitFor(
            [this] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    // Takes what arrived so far.
    QByteArray take() {
        QByteArray r = received;
        received.clear();
        return r;
    }
};

// A port that nothing listens on right now.
inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace kelvarn::test
