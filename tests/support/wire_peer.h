#pragma once

// One connection of a raw peer: a TCP socket that sends exact bytes and keeps
// every read it takes, in order, with its time and its number, so that a test
// can assert the bytes on the wire and when they came. RawPeer (raw_peer.h)
// puts two of them together, as a client of the classic protocol has them;
// one alone is a connection that does no more than it is told (a silent
// peer, a hostile one, one that opens and closes, one that stops reading).
//
// Qt alone, header only: the end-to-end tests use it against the real
// program, without the program's own code.

#include <QByteArray>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <memory>

#if defined(Q_OS_LINUX)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kelvarn::test {

// The clock and the count of one peer's reads. The connections of one peer
// share it, so that reads are numbered across both sockets and a test can
// tell on which side of a channel switch something arrived.
class ArrivalClock {
  public:
    ArrivalClock() { m_clock.start(); }
    qint64 now() const { return m_clock.elapsed(); }
    int next() { return ++m_count; }

  private:
    QElapsedTimer m_clock;
    int m_count = 0;
};

// What a peer of the classic protocol makes of what it reads: it acts on
// each read by its first letter and keeps nothing between reads. Only a read
// that begins with a board item is taken apart at "++", and only items of
// that read's own channel come out of it; any other read is one packet, acted
// on whole. What such a peer would drop or misread is collected in `lost`.
struct ClassicView {
    QByteArrayList items;
    QByteArrayList others;
    QByteArrayList lost;

    void take(const QByteArray& read) {
        if (read.isEmpty())
            return;
        static const QByteArray drawingItems = "PLE", controlItems = "IG";
        const QByteArray& kinds = drawingItems.contains(read[0])   ? drawingItems
                                  : controlItems.contains(read[0]) ? controlItems
                                                                   : QByteArray();
        if (kinds.isEmpty()) {
            // Acted on as one packet: a terminated kind ends at its first "++".
            if (read.endsWith("++") && read.indexOf("++") != read.size() - 2)
                lost << read;
            else
                others << read;
            return;
        }
        qsizetype at = 0;
        for (qsizetype end = read.indexOf("++"); end >= 0; end = read.indexOf("++", at)) {
            const QByteArray piece = read.mid(at, end + 2 - at);
            at = end + 2;
            (kinds.contains(piece[0]) ? items : lost) << piece;
        }
        if (at < read.size())
            lost << read.mid(at);
    }
};

class WirePeer {
  public:
    // One read as the socket took it.
    struct Arrival {
        qint64 at;  // ms on the peer's clock
        int number; // counted from 1 across every connection of the peer
        QByteArray bytes;
    };
    // One write of the host's to this connection, once it is watched.
    struct HostWrite {
        qint64 at; // ms on the peer's clock
        qint64 size;
    };

    QTcpSocket socket;
    QByteArray received;
    QList<Arrival> arrivals;
    QList<HostWrite> hostWrites;
    // Called with each read once it is kept, for a peer that acts as it reads.
    std::function<void(const QByteArray&)> onRead;

    // With a clock of its own, or with the one its peer's other connection
    // shares.
    explicit WirePeer(ArrivalClock* shared = nullptr)
        : m_own(shared ? nullptr : std::make_unique<ArrivalClock>()),
          m_clock(shared ? shared : m_own.get()) {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { keepRead(); });
    }
    WirePeer(const WirePeer&) = delete;
    WirePeer& operator=(const WirePeer&) = delete;

    // Starts connecting to a loopback port and returns; connectTo() waits.
    void open(quint16 port) { socket.connectToHost(QStringLiteral("127.0.0.1"), port); }
    bool connectTo(quint16 port, int timeoutMs = 5000) {
        open(port);
        return QTest::qWaitFor([this] { return isConnected(); }, timeoutMs);
    }
#if defined(Q_OS_LINUX)
    // Connects at once, without the event loop, so that the host has the
    // connection waiting before it runs again. With `receiveBuffer`, the
    // system holds that little for it until it is read: set before the
    // connection is made, so the window it offers is that small from the
    // start.
    bool connectNow(quint16 port, int receiveBuffer = 0) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        if (receiveBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            !socket.setSocketDescriptor(fd)) {
            ::close(fd);
            return false;
        }
        return true;
    }
#endif
    // Stands where a host stands: takes the first connection to `port` on
    // loopback as its own and refuses any other.
    bool listen(quint16 port) {
        m_listener = std::make_unique<Listener>(*this);
        return m_listener->listen(QHostAddress::LocalHost, port);
    }
    void stopListening() {
        m_listener.reset();
    }

    bool isConnected() const {
        return socket.state() == QAbstractSocket::ConnectedState;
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
    // Takes what arrived so far; what comes next is counted afresh.
    QByteArray take() {
        QByteArray r = received;
        received.clear();
        arrivals.clear();
        hostWrites.clear();
        return r;
    }

    // A peer that stops reading: the socket takes one byte more off the wire
    // and then leaves the rest to the system, which stops the sender once
    // its buffers are full. Until resumeReading(), nothing more is kept.
    void stopReading() {
        m_reading = false;
        socket.setReadBufferSize(1);
    }
    void resumeReading() {
        m_reading = true;
        socket.setReadBufferSize(0);
        keepRead();
    }

    // The reads as this connection took them.
    QByteArrayList reads() const {
        QByteArrayList out;
        for (const Arrival& a : arrivals)
            out << a.bytes;
        return out;
    }
    // The reads joined as a receiver that ends a read at a pause would see
    // them: arrivals less than `pauseMs` apart make one read.
    QByteArrayList readsByPause(qint64 pauseMs) const {
        QByteArrayList out;
        qint64 last = -pauseMs;
        for (const Arrival& a : arrivals) {
            if (out.isEmpty() || a.at - last >= pauseMs)
                out.append(a.bytes);
            else
                out.last() += a.bytes;
            last = a.at;
        }
        return out;
    }
    // The number of the read that brought the received bytes up to `end`;
    // -1 when they have not come that far.
    int arrivalAt(qsizetype end) const {
        qsizetype size = 0;
        for (const Arrival& a : arrivals) {
            size += a.bytes.size();
            if (size >= end)
                return a.number;
        }
        return -1;
    }

    // Records the host's writes to this connection from now on, each what
    // the host handed to the system at once: a peer that reads as soon as
    // anything arrives gets each as one read, however the test's own event
    // loop happened to take them. `hostChannel` holds the host's sockets.
    void watchHostWrites(const QObject& hostChannel) {
        m_watched = true;
        for (QTcpSocket* s : hostChannel.findChildren<QTcpSocket*>())
            if (s->peerPort() == socket.localPort())
                QObject::connect(s, &QIODevice::bytesWritten, &socket, [this](qint64 n) {
                    hostWrites.append({m_clock->now(), n});
                });
    }
    // The received bytes cut where the host's writes ended.
    QByteArrayList readsAsWritten() const {
        QByteArrayList out;
        qsizetype at = 0;
        for (const HostWrite& w : hostWrites) {
            out << received.mid(at, w.size);
            at += w.size;
        }
        if (at < received.size())
            out << received.mid(at);
        return out;
    }
    // What a peer of the classic protocol makes of this connection: of the
    // host's writes once they are watched, else of the reads as they came.
    ClassicView classicView() const {
        ClassicView view;
        for (const QByteArray& read : m_watched ? readsAsWritten() : reads())
            view.take(read);
        return view;
    }

  private:
    class Listener final : public QTcpServer {
      public:
        explicit Listener(WirePeer& peer) : m_peer(peer) {}

      protected:
        void incomingConnection(qintptr descriptor) override {
            if (m_peer.socket.state() == QAbstractSocket::UnconnectedState &&
                m_peer.socket.setSocketDescriptor(descriptor))
                return;
            QTcpSocket refused;
            if (refused.setSocketDescriptor(descriptor))
                refused.abort();
        }

      private:
        WirePeer& m_peer;
    };

    void keepRead() {
        if (!m_reading)
            return;
        const QByteArray bytes = socket.readAll();
        if (bytes.isEmpty())
            return;
        received += bytes;
        arrivals.append({m_clock->now(), m_clock->next(), bytes});
        if (onRead)
            onRead(bytes);
    }

    std::unique_ptr<ArrivalClock> m_own;
    ArrivalClock* m_clock;
    std::unique_ptr<Listener> m_listener;
    bool m_reading = true;
    bool m_watched = false;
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
