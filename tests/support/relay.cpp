/*
 * Relays TCP on loopback from each incoming connection to a target port, through a worker object
 * that lives in a QThread of its own. Each Relay method runs the matching worker method on that
 * thread with a blocking queued call, so its effect is in place when the method returns. Every
 * accepted connection becomes a Link of two sockets with one buffer per direction. Reads go into
 * the buffer, or into a timed queue that deliverLate drains when a delay is set, and pump writes
 * the buffers out unless held. The atomics lastTraffic and connections are written on the worker
 * thread and read by the test thread.
 */
#include "relay.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace kelvarn::test {

namespace {

// How often waitUntilQuiet looks at lastTraffic again, while QTest::qWait keeps the test's own
// event loop running.
constexpr int kPollMs = 20;

// A monotonic clock that both threads read, so lastTraffic stamps and the test's comparisons
// agree.
qint64 nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Lives in the relay's thread and owns every socket there.
class RelayWorker : public QObject {
  public:
    // Milliseconds on nowMs() of the last forwarding step; written by the worker, read by
    // waitUntilQuiet on the test thread.
    std::atomic<qint64> lastTraffic{0};
    std::atomic<int> connections{0};

    quint16 listen(quint16 targetPort) {
        m_target = targetPort;
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { accept(); });
        // Port 0 lets the system choose; 0 comes back on failure, which Relay::start turns into an
        // error.
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

    void setDelay(int ms) { m_delayMs = ms; }

    void setHeld(bool held) {
        m_held = held;
        // Releasing pumps every link so kept bytes leave at once; while held, pump returns before
        // writing.
        for (auto& link : m_links)
            pump(*link);
    }

    // Ends every link at once, as a failing network does: both sides see
    // their connection reset.
    void cut() {
        for (auto& link : m_links)
            for (QTcpSocket* s : {link->player, link->host}) {
                // Detached first: abort() can emit disconnected right away, and those handlers
                // hold a Link pointer that clear() below frees.
                QObject::disconnect(s, nullptr, this, nullptr);
                s->abort();
                delete s;
            }
        m_links.clear();
    }

    // Everything goes in this thread, which its sockets belong to.
    void shutDown() {
        cut();
        delete m_server;
        m_server = nullptr;
    }

  private:
    // One connection as two sockets, with what is kept for each side.
    // Bytes on their way, and when they may arrive.
    struct Late {
        qint64 due;
        QByteArray bytes;
    };
    struct Link {
        QTcpSocket* player = nullptr;
        QTcpSocket* host = nullptr;
        QByteArray toHost;
        QByteArray toPlayer;
        std::deque<Late> lateToHost;
        std::deque<Late> lateToPlayer;
        bool playerGone = false;
        bool hostGone = false;
    };

    void accept() {
        while (QTcpSocket* player = m_server->nextPendingConnection()) {
            ++connections;
            // Each Link is heap-held so its address stays fixed as m_links grows, because every
            // lambda below captures the raw pointer l.
            auto link = std::make_unique<Link>();
            Link* l = link.get();
            l->player = player;
            player->setParent(this);
            l->host = new QTcpSocket(this);
            const auto keep = [this, l](QTcpSocket* from, QByteArray& into,
                                        std::deque<Late>& late) {
                // With a delay, bytes are stamped due at now plus the delay (read at 1000 with 50
                // ms, due at 1050), and deliverLate schedules their passing.
                if (m_delayMs > 0) {
                    late.push_back({nowMs() + m_delayMs, from->readAll()});
                    deliverLate(*l);
                    return;
                }
                into += from->readAll();
                lastTraffic = nowMs();
                pump(*l);
            };
            QObject::connect(player, &QTcpSocket::readyRead, this,
                             [l, keep] { keep(l->player, l->toHost, l->lateToHost); });
            QObject::connect(l->host, &QTcpSocket::readyRead, this,
                             [l, keep] { keep(l->host, l->toPlayer, l->lateToPlayer); });
            QObject::connect(l->host, &QTcpSocket::connected, this, [this, l] { pump(*l); });
            QObject::connect(player, &QTcpSocket::disconnected, this, [this, l] {
                l->playerGone = true;
                pump(*l);
            });
            QObject::connect(l->host, &QTcpSocket::disconnected, this, [this, l] {
                l->hostGone = true;
                pump(*l);
            });
            // Only a failure before the host side connects (a refused connection) ends the player
            // side; errors after connecting are left to the disconnected handler.
            QObject::connect(l->host, &QTcpSocket::errorOccurred, this, [l] {
                if (l->host->state() != QAbstractSocket::ConnectedState)
                    l->player->disconnectFromHost();
            });
            m_links.push_back(std::move(link));
            // The host side starts connecting only after the link is stored; bytes the player
            // sends before then wait in toHost until the connected handler pumps.
            l->host->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }

    // What is due passes on; the rest is looked at again when it is.
    void deliverLate(Link& l) {
        const qint64 now = nowMs();
        qint64 next = -1;
        // Both directions are handled alike, and next ends as the earliest due time still waiting
        // in either queue.
        for (auto [late, into] :
             {std::pair{&l.lateToHost, &l.toHost}, std::pair{&l.lateToPlayer, &l.toPlayer}}) {
            while (!late->empty() && late->front().due <= now) {
                *into += late->front().bytes;
                late->pop_front();
            }
            if (!late->empty() && (next < 0 || late->front().due < next))
                next = late->front().due;
        }
        // Any pass through here counts as traffic, even one that delivered nothing yet, so
        // waitUntilQuiet keeps waiting while delayed bytes are pending.
        lastTraffic = now;
        pump(l);
        if (next >= 0)
            QTimer::singleShot(int(std::max<qint64>(1, next - now)), this, [this, &l] {
                for (const auto& link : m_links)
                    if (link.get() == &l)
                        deliverLate(l);
            });
    }

    // Passes on what is kept, unless held; a side that has gone is followed
    // once all it sent has been passed on.
    void pump(Link& l) {
        if (m_held)
            return;
        if (!l.toHost.isEmpty() && l.host->state() == QAbstractSocket::ConnectedState) {
            l.host->write(l.toHost);
            l.toHost.clear();
            lastTraffic = nowMs();
        }
        if (!l.toPlayer.isEmpty() && l.player->state() == QAbstractSocket::ConnectedState) {
            l.player->write(l.toPlayer);
            l.toPlayer.clear();
            lastTraffic = nowMs();
        }
        // A side that has gone is followed only once its queued and delayed bytes are all through,
        // so closing never drops data in flight.
        if (l.playerGone && l.toHost.isEmpty() && l.lateToHost.empty())
            l.host->disconnectFromHost();
        if (l.hostGone && l.toPlayer.isEmpty() && l.lateToPlayer.empty())
            l.player->disconnectFromHost();
    }

    QTcpServer* m_server = nullptr;
    quint16 m_target = 0;
    bool m_held = false;
    int m_delayMs = 0;
    std::vector<std::unique_ptr<Link>> m_links;
};

// Created without a parent so it can be moved; the move happens before the thread starts.
Relay::Relay() : m_worker(new RelayWorker) {
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

Relay::~Relay() {
    // shutDown deletes the sockets and server on the thread they belong to, before that thread
    // stops.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->shutDown(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

bool Relay::start(quint16 targetPort) {
    // The blocking call ensures m_port is written on the worker thread before it is read here.
    QMetaObject::invokeMethod(
        m_worker, [this, targetPort] { m_port = m_worker->listen(targetPort); },
        Qt::BlockingQueuedConnection);
    if (m_port == 0)
        m_error = QStringLiteral("the relay found no free port on loopback");
    return m_port != 0;
}

int Relay::connections() const {
    return m_worker->connections;
}

void Relay::setDelay(int ms) {
    QMetaObject::invokeMethod(
        m_worker, [this, ms] { m_worker->setDelay(ms); }, Qt::BlockingQueuedConnection);
}

void Relay::hold() {
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->setHeld(true); }, Qt::BlockingQueuedConnection);
}

void Relay::release() {
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->setHeld(false); }, Qt::BlockingQueuedConnection);
}

void Relay::cut() {
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->cut(); }, Qt::BlockingQueuedConnection);
}

bool Relay::waitUntilQuiet(int quietMs, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // For example, with quietMs 200 and the last traffic at 1000, a check at 1150 waits another
    // poll, while one at 1200 returns true.
    while (nowMs() - m_worker->lastTraffic < quietMs) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(kPollMs);
    }
    return true;
}

} // namespace kelvarn::test
