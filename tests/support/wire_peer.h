#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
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
    // Every read with the time it was taken, in ms since the peer was made.
    QList<QPair<qint64, QByteArray>> arrivals;

    WirePeer() {
        m_clock.start();
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray bytes = socket.readAll();
            received += bytes;
            arrivals.append({m_clock.elapsed(), bytes});
        });
    }
    // The reads joined as a receiver that ends a read at a pause would see
    // them: arrivals less than `pauseMs` apart make one read.
    QList<QByteArray> readsByPause(qint64 pauseMs) const {
        QList<QByteArray> reads;
        qint64 last = -pauseMs;
        for (const auto& [at, bytes] : arrivals) {
            if (reads.isEmpty() || at - last >= pauseMs)
                reads.append(bytes);
            else
                reads.last() += bytes;
            last = at;
        }
        return reads;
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
        arrivals.clear();
        return r;
    }

  private:
    QElapsedTimer m_clock;
};

// A port that nothing listens on right now. Never the drawing port 49300,
// which the system may hand out too: a test that used it would leave it in
// TIME_WAIT, and the end-to-end test could not have it for a minute.
inline quint16 freePort() {
    for (;;) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        if (probe.serverPort() != 49300)
            return probe.serverPort();
    }
}

} // namespace kelvarn::test
