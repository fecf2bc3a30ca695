// A real host window against hostile and broken peers: floods without an end
// mark, packets with missing, huge or non-numeric fields, a silent peer, a
// peer that vanishes in the middle of a stroke and connections that come and
// go, all next to two well-behaved peers whose every item must get through.
#include "player.h"
#include "raw_peer.h"
#include "session_under_test.h"

#include "board/board.h"
#include "roster/roster.h"
#include "roster/roster_model.h"
#include "session/session.h"
#include "shell/frmKelvarn.h"
#include "shell/main_controls.h"
#include "widgets/widgets.h"
#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

using namespace kelvarn;
using namespace kelvarn::test;

namespace {

constexpr int kSlowMs = 30000; // generous: the suite also runs under sanitizers
// What a slot may hold: the socket's bounded buffer and the framer's.
constexpr qint64 kHeldCap = net::Connection::kReadBufferSize + wire::Framer::kMaxBuffer;
// What a slot may take in between two ticks of a timer on the host's loop. A
// timer that has fired waits for a moment with nothing else to do, and
// handlers let events run, so a few reads may come in between; the whole of a
// flood in one go may not.
constexpr qint64 kStepCap = 16 * net::Connection::kReadChunk;

// The host's roster as "name@slot" rows, top to bottom.
QStringList namesAndSlots(Player& host) {
    QStringList rows;
    for (const RosterRow& r : host.form.roster().model()->rows())
        rows << r.name + '@' + r.slot;
    return rows;
}
int dataErrors(const Player& host) {
    int n = 0;
    for (const auto& m : host.prompts.messages)
        n += m.title == QLatin1String("Data Error");
    return n;
}
bool unlocked(Player& host) {
    return !host.board().blnBoardLocked() && !host.board().borderLocked();
}
int connectedControlSlots(Player& host) {
    const net::Channel& control = host.session().control();
    int n = 0;
    for (int i = 1; i <= control.highest(); ++i)
        n += control.isConnected(i);
    return n;
}

// A well-behaved peer: joins with its name, then sends markers on the control
// channel and strokes on the drawing channel, and remembers what it sent.
struct GoodPeer : RawPeer {
    QByteArray name;
    std::uint32_t colour;
    int column;
    QByteArrayList sentControl, sentDrawing;
    int step = 0;

    GoodPeer(QByteArray n, std::uint32_t c, int x) : name(std::move(n)), colour(c), column(x) {}

    bool join(Player& host, quint16 controlPort, quint16 drawPort) {
        if (!joinControl(controlPort))
            return false;
        control.send("N:" + name);
        // Nothing else goes out until the name is in: an unterminated packet
        // runs to the end of what arrives with it.
        if (!QTest::qWaitFor([&] { return namesAndSlots(host).join('|').contains(name + '@'); }))
            return false;
        return drawing.connectTo(drawPort) &&
               QTest::qWaitFor([&] { return slotOf(host.session().drawing(), drawing) > 0; });
    }
    // One marker and a short stroke, each at a place of its own.
    void sendSome() {
        const int y = 20 + 7 * (step++ % 80);
        const QByteArray m = (wire::Marker{colour, QString::number(990), column, y}.encode());
        const QByteArray p = (wire::StrokePoint{colour, column + 40, y}.encode());
        const QByteArray l = (wire::StrokeLine{colour, column + 60, y}.encode());
        control.send(m);
        drawing.send(p + l);
        sentControl << m;
        sentDrawing << p << l;
    }
};

// Every packet of `sent` occurs in `received`, in the order sent; the first
// one that does not, or an empty array.
QByteArray firstMissing(const QByteArray& received, const QByteArrayList& sent) {
    qsizetype at = 0;
    for (const QByteArray& p : sent) {
        const qsizetype found = received.indexOf(p, at);
        if (found < 0)
            return p;
        at = found + p.size();
    }
    return {};
}

// Floods one connection from a thread of its own, as fast as the host lets
// it (or with a pause after each 64 KiB): `head`, then filler without any end
// mark, until `total` bytes are written or it is told to stop. It closes once
// released, so that nothing it wrote is lost to a reset.
class Flooder {
  public:
    std::atomic<quint16> localPort{0};
    std::atomic<qint64> written{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<bool> release{false};

    Flooder(quint16 port, QByteArray head, qint64 total, int pauseMs = 0)
        : m_thread([this, port, head = std::move(head), total, pauseMs] {
              run(port, head, total, pauseMs);
          }) {}
    ~Flooder() {
        stop = true;
        release = true;
        m_thread.join();
    }

  private:
    // A connection of a raw peer, made on this thread and driven by its
    // socket's blocking calls, for no event loop runs here; it keeps what
    // the host says, which is of no interest.
    void run(quint16 port, const QByteArray& head, qint64 total, int pauseMs) {
        WirePeer peer;
        QTcpSocket& s = peer.socket;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(kSlowMs)) {
            localPort = s.localPort();
            const QByteArray filler(64 * 1024, 'x');
            s.write(head);
            written += head.size();
            while (!stop && written < total && s.state() == QAbstractSocket::ConnectedState) {
                s.write(filler);
                while (s.bytesToWrite() > 0 && s.waitForBytesWritten(kSlowMs)) {
                }
                written += filler.size();
                if (pauseMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
        }
        done = true;
        while (!release && s.state() == QAbstractSocket::ConnectedState)
            s.waitForReadyRead(10);
        s.disconnectFromHost();
    }

    std::thread m_thread; // last: it starts once the rest exists
};

// Ticks on every turn of the host's event loop and samples the watched
// slots: the most they held, and the most they took in between two ticks.
struct LoopWatch {
    struct Watched {
        net::Channel* channel;
        int slot;
        qint64 lastReceived = 0;
    };
    QTimer timer;
    qint64 maxHeld = 0;
    qint64 maxStep = 0;
    std::vector<Watched> watched;

    LoopWatch() {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (Watched& w : watched) {
                maxHeld = std::max(maxHeld, w.channel->heldBytes(w.slot));
                const qint64 received = w.channel->receivedBytes(w.slot);
                maxStep = std::max(maxStep, received - w.lastReceived);
                w.lastReceived = received;
            }
        });
        timer.start();
    }
    void watch(net::Channel& channel, int slot) {
        watched.push_back({&channel, slot, channel.receivedBytes(slot)});
    }
};

} // namespace

class TstHostile : public QObject {
    Q_OBJECT

    quint16 m_controlPort = 0;
    quint16 m_drawPort = 0;
    std::unique_ptr<Player> m_host;
    std::unique_ptr<GoodPeer> m_ann, m_bob;

    // Both good peers send a few items, then the test waits until each has
    // everything the other sent so far.
    bool goodTrafficFlows(int rounds = 3) {
        for (int i = 0; i < rounds; ++i) {
            m_ann->sendSome();
            m_bob->sendSome();
        }
        const auto missing = [&] {
            for (auto [to, sent] : {std::pair{&m_bob->control, &m_ann->sentControl},
                                    std::pair{&m_bob->drawing, &m_ann->sentDrawing},
                                    std::pair{&m_ann->control, &m_bob->sentControl},
                                    std::pair{&m_ann->drawing, &m_bob->sentDrawing}})
                if (const QByteArray p = firstMissing(to->received, *sent); !p.isEmpty())
                    return p;
            return QByteArray();
        };
        if (QTest::qWaitFor([&] { return missing().isEmpty(); }, kSlowMs))
            return true;
        qWarning() << "missing" << missing() << m_bob->control.received.right(300)
                   << m_ann->control.received.right(300);
        return false;
    }
    void verifyGoodPeersWhole() {
        QCOMPARE(firstMissing(m_bob->control.received, m_ann->sentControl), QByteArray());
        QCOMPARE(firstMissing(m_bob->drawing.received, m_ann->sentDrawing), QByteArray());
        QCOMPARE(firstMissing(m_ann->control.received, m_bob->sentControl), QByteArray());
        QCOMPARE(firstMissing(m_ann->drawing.received, m_bob->sentDrawing), QByteArray());
        QCOMPARE(namesAndSlots(*m_host), QStringList({"Hank - Host@", "Ann@1", "Bob@2"}));
        QVERIFY(unlocked(*m_host));
        QVERIFY(m_host->session().control().isConnected(1));
        QVERIFY(m_host->session().control().isConnected(2));
    }

  private slots:
    void init() {
        m_controlPort = freePort();
        m_drawPort = freePort();
        m_host = std::make_unique<Player>(m_controlPort, m_drawPort, QStringLiteral("Hank"));
        m_host->host();
        QCOMPARE(m_host->session().state(), ConnectionState::HostReady);
        m_ann = std::make_unique<GoodPeer>("Ann", 0x000000FFu, 100);
        m_bob = std::make_unique<GoodPeer>("Bob", 0x00FF0000u, 400);
        QVERIFY(m_ann->join(*m_host, m_controlPort, m_drawPort));
        QVERIFY(m_bob->join(*m_host, m_controlPort, m_drawPort));
    }
    void cleanup() {
        m_ann.reset();
        m_bob.reset();
        m_host.reset();
    }

    void malformedPacketsAreIgnored_data();
    void malformedPacketsAreIgnored();
    void floodIsTakenInBoundedSteps_data();
    void floodIsTakenInBoundedSteps();
    void lastWordsBeforeLeavingAreHandled_data();
    void lastWordsBeforeLeavingAreHandled();
    void peerThatStopsReadingIsLetGo();
    void stopWhileAPeerIsHandled_data();
    void stopWhileAPeerIsHandled();
    void keepAliveOnEverySocket();
    void allHostilePeersAtOnce();
};

// ---------------------------------------------------------------- malformed packets

void TstHostile::malformedPacketsAreIgnored_data() {
    QTest::addColumn<bool>("drawing");
    QTest::addColumn<QByteArrayList>("arrivals");
    QTest::addColumn<bool>("dataError"); // only an unknown kind letter raises the box
    QTest::addColumn<bool>("leaves");    // any D packet is a goodbye
    QTest::addColumn<QString>("row");    // the roster row it may add while connected

    const QByteArray huge(60000, '9');
    const auto control = [](const char* name, const QByteArray& p, bool error = false) {
        QTest::newRow(name) << false << QByteArrayList{p} << error << false << QString();
    };
    const auto drawing = [](const char* name, const QByteArray& p) {
        QTest::newRow(name) << true << QByteArrayList{p} << false << false << QString();
    };
    control("N bare", "N");
    control("N empty", "N:");
    QTest::newRow("N huge") << false << QByteArrayList{"N:" + QByteArray(60000, 'n')} << false
                            << false << QString(Roster::kMaxPeerNameLength, 'n') + "@3";
    QTest::newRow("N separators") << false << QByteArrayList{"N:a:b,c++"} << false << false
                                  << QString("a;b.c++@3");
    QTest::newRow("N repeated") << false << QByteArrayList{"N:Eve", "N:Mallory", "N:Eve"} << false
                                << false << QString("Eve@3");
    control("C bare", "C");
    control("C huge", "C:" + QByteArray(60000, 'c'));
    control("U", "U:a,b");
    control("M bare", "M");
    control("Z text", "Z:abc");
    control("Z huge", "Z:" + huge);
    control("R short", "R:a");
    control("R text", "R:a:b:red");
    control("W short", "W:a");
    control("S bare", "S++");
    control("X short", "X:Orel++");
    control("O", "O++");
    control("B bare", "B++");
    control("B empty", "B:++");
    control("B other", "B:Maybe++");
    control("B huge", "B:" + huge + "++");
    control("I bare", "I++");
    control("I no colour", "I,++");
    control("I no kind", "I,255:1,1++");
    control("I no position", "I,255,990++");
    control("I half position", "I,255,990:1++");
    control("I text colour", "I,abc,990:1,1++");
    control("I text position", "I,255,990:x,y++");
    control("I huge colour", "I," + huge + ",990:1,1++");
    control("I position out of range", "I,255,990:40000,-40000++");
    control("I huge kind", "I,255," + huge + ":1,1++");
    control("G bare", "G++");
    control("G no code", "G,:1,1++");
    control("G no position", "G,CMD:++");
    control("G text position", "G,CMD:a,b++");
    control("G huge code", "G," + huge + ":1,1++");
    control("P on control", "P,255:1,1++", true);
    control("unknown letter", "Q:hello", true);
    control("lower case", "i,255,990:1,1++", true);
    control("binary", QByteArray("\x00\x01\x02", 3), true);
    control("high byte", "\xff\xfe", true);
    control("terminator only", "++", true);
    QTest::newRow("D bare") << false << QByteArrayList{"D"} << false << true << QString();
    QTest::newRow("D huge") << false << QByteArrayList{"D:" + huge} << false << true << QString();

    drawing("P bare", "P++");
    drawing("P no colour", "P,++");
    drawing("P no position", "P,255++");
    drawing("P empty position", "P,255:++");
    drawing("P half position", "P,255:1++");
    drawing("P text colour", "P,abc:1,1++");
    drawing("P text position", "P,255:x,1++");
    drawing("P huge colour", "P," + huge + ":1,1++");
    drawing("P out of range", "P,255:40000,40000++");
    drawing("P huge position", "P,255:" + huge + ",1++");
    drawing("L separators only", "L,,:,++");
    drawing("L far away", "L,255:32767,-32768++");
    drawing("E bare", "E++");
    drawing("E half", "E:1++");
    drawing("E text", "E:a,b++");
    drawing("E out of range", "E:99999,1++");
    drawing("I on drawing", "I,255,990:1,1++");
    drawing("D on drawing", "D:Disconnect");
    drawing("unknown on drawing", "Q:junk");
    drawing("binary on drawing", QByteArray("\x00\x01", 2));
}

void TstHostile::malformedPacketsAreIgnored() {
    QFETCH(bool, drawing);
    QFETCH(QByteArrayList, arrivals);
    QFETCH(bool, dataError);
    QFETCH(bool, leaves);
    QFETCH(QString, row);
    Player& h = *m_host;

    WirePeer hostile;
    QVERIFY(hostile.connectTo(drawing ? m_drawPort : m_controlPort));
    net::Channel& channel = drawing ? h.session().drawing() : h.session().control();
    int slot = 0;
    QVERIFY(QTest::qWaitFor([&] { return (slot = slotOf(channel, hostile)) > 0; }));
    if (!drawing)
        QVERIFY(hostile.waitFor("S:Connected++"));

    // Once the host has read all of it, a well-formed item in an arrival of
    // its own shows that the packet was taken and the connection still works.
    qint64 sent = 0;
    for (const QByteArray& packet : arrivals) {
        hostile.send(packet);
        sent += packet.size();
        QVERIFY(QTest::qWaitFor([&] { return channel.receivedBytes(slot) == sent; }, kSlowMs));
    }
    const QByteArray probe =
        drawing ? (wire::StrokePoint{0x0000FF00u, 600, 600}.encode())
                : (wire::Marker{0x0000FF00u, QString::number(1440), 600, 600}.encode());
    if (leaves) {
        QVERIFY(QTest::qWaitFor([&] { return channel.state(slot) == net::Channel::Closed; }));
    } else {
        hostile.send(probe);
        WirePeer& seenBy = drawing ? m_ann->drawing : m_ann->control;
        QVERIFY(QTest::qWaitFor([&] { return seenBy.received.contains(probe); }, kSlowMs));
        QVERIFY(channel.isConnected(slot));
    }
    QCOMPARE(dataErrors(h), dataError ? 1 : 0);
    QVERIFY(unlocked(h));
    QStringList rows{"Hank - Host@", "Ann@1", "Bob@2"};
    if (!row.isEmpty())
        rows << row;
    QCOMPARE(namesAndSlots(h), rows);

    hostile.socket.abort();
    QVERIFY(QTest::qWaitFor([&] { return channel.state(slot) == net::Channel::Closed; }));
    QVERIFY(goodTrafficFlows());
    verifyGoodPeersWhole();
}

// ---------------------------------------------------------------- floods

void TstHostile::floodIsTakenInBoundedSteps_data() {
    QTest::addColumn<bool>("drawing");
    QTest::addColumn<QByteArray>("head");
    QTest::newRow("chat without end") << false << QByteArray("C:");
    QTest::newRow("name without end") << false << QByteArray("N:");
    QTest::newRow("lock without terminator") << false << QByteArray("B:");
    QTest::newRow("marker without terminator") << false << QByteArray("I,255,990:");
    QTest::newRow("stroke without terminator") << true << QByteArray("P,255:");
    QTest::newRow("erase without terminator") << true << QByteArray("E:");
}

void TstHostile::floodIsTakenInBoundedSteps() {
    QFETCH(bool, drawing);
    QFETCH(QByteArray, head);
    static constexpr qint64 kFlood = 8 * 1024 * 1024;
    Player& h = *m_host;
    net::Channel& channel = drawing ? h.session().drawing() : h.session().control();

    LoopWatch watch;
    Flooder flood(drawing ? m_drawPort : m_controlPort, head, kFlood);
    int slot = 0;
    QVERIFY(QTest::qWaitFor(
        [&] { return flood.localPort && (slot = slotOf(channel, flood.localPort)) > 0; }));
    watch.watch(channel, slot);

    // The good peers keep talking while the flood is taken in; the host must
    // neither close the flooding connection nor stop serving the others.
    bool keptOpen = true;
    QVERIFY(QTest::qWaitFor(
        [&] {
            keptOpen = keptOpen && channel.isConnected(slot);
            m_ann->sendSome();
            m_bob->sendSome();
            return !keptOpen || (flood.done && channel.receivedBytes(slot) == flood.written);
        },
        4 * kSlowMs));
    QVERIFY(keptOpen);
    QVERIFY(channel.receivedBytes(slot) >= kFlood);
    flood.release = true;
    QVERIFY(QTest::qWaitFor([&] { return channel.state(slot) == net::Channel::Closed; }, kSlowMs));

    QVERIFY(channel.discards(slot) > 0);
    // Work per turn of the loop is bounded, and so is what waits.
    QVERIFY2(watch.maxStep <= kStepCap, QByteArray::number(watch.maxStep));
    QVERIFY2(watch.maxHeld <= kHeldCap, QByteArray::number(watch.maxHeld));
    QCOMPARE(dataErrors(h), 0);
    QVERIFY(goodTrafficFlows());
    verifyGoodPeersWhole();
}

// ---------------------------------------------------------------- leaving

void TstHostile::lastWordsBeforeLeavingAreHandled_data() {
    QTest::addColumn<bool>("drawing");
    QTest::addColumn<bool>("abort");
    QTest::newRow("control, closed") << false << false;
    QTest::newRow("control, reset") << false << true;
    QTest::newRow("drawing, closed") << true << false;
    QTest::newRow("drawing, reset") << true << true;
}

// A peer writes far more than one read takes and goes at once: everything it
// wrote before it went is still handled and forwarded.
void TstHostile::lastWordsBeforeLeavingAreHandled() {
    QFETCH(bool, drawing);
    QFETCH(bool, abort);
    Player& h = *m_host;
    GoodPeer carl("Carl", 0x0000FFFFu, 200);
    QVERIFY(carl.join(h, m_controlPort, m_drawPort));

    QByteArray burst;
    QByteArrayList items;
    for (int i = 0; i < 4000; ++i) {
        const int x = 10 + i % 600, y = 10 + i / 600;
        items << (drawing ? (wire::StrokePoint{carl.colour, x, y}.encode())
                          : (wire::Marker{carl.colour, QString::number(990), x, y}.encode()));
        burst += items.last();
    }
    QVERIFY(burst.size() > 3 * net::Connection::kReadChunk);
    WirePeer& out = drawing ? carl.drawing : carl.control;
    net::Channel& channel = drawing ? h.session().drawing() : h.session().control();
    const int slot = slotOf(channel, out);
    const qint64 before = channel.receivedBytes(slot);
    out.send(burst);
    if (abort)
        out.socket.abort();
    else
        out.socket.disconnectFromHost();

    WirePeer& seenBy = drawing ? m_ann->drawing : m_ann->control;
    QVERIFY(QTest::qWaitFor([&] { return channel.state(slot) == net::Channel::Closed; }, kSlowMs));
    QVERIFY(
        QTest::qWaitFor([&] { return firstMissing(seenBy.received, items).isEmpty(); }, kSlowMs));
    QCOMPARE(channel.receivedBytes(slot), before + burst.size());
    if (drawing) {
        for (int i = 0; i < items.size(); i += 97) {
            const QPoint p(10 + i % 600, 10 + i / 600);
            QCOMPARE(h.form.board().picMap().pixel(p), std::optional<std::uint32_t>(carl.colour));
        }
    }
}

// ---------------------------------------------------------------- a peer that does not read

// A peer that takes nothing of what it is sent would make the host keep all
// of it: past a bound the host lets it go, and the others still get all.
void TstHostile::peerThatStopsReadingIsLetGo() {
    Player& h = *m_host;
    WirePeer deaf;
    deaf.stopReading();
    QVERIFY(deaf.connectTo(m_drawPort, kSlowMs));
    int slot = 0;
    QVERIFY(QTest::qWaitFor([&] { return (slot = slotOf(h.session().drawing(), deaf)) > 0; }));
    const int annSlot = slotOf(h.session().drawing(), m_ann->drawing);

    // Well-formed strokes, made large by text after the position that a
    // receiver ignores, so that megabytes take few packets.
    const QByteArray padding(40000, '#');
    qint64 sent = 0, maxUnsent = 0;
    for (int i = 0; i < 1000 && h.session().drawing().state(slot) != net::Channel::Closed; ++i) {
        const QByteArray p = "P,255:" + QByteArray::number(10 + i % 500) + ",300:" + padding + "++";
        m_ann->drawing.send(p);
        m_ann->sentDrawing << p;
        sent += p.size();
        QVERIFY(QTest::qWaitFor(
            [&] { return h.session().drawing().receivedBytes(annSlot) == sent; }, kSlowMs));
        for (QTcpSocket* s :
             h.session().drawing().findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly))
            maxUnsent = std::max(maxUnsent, s->bytesToWrite());
    }
    QCOMPARE(h.session().drawing().state(slot), net::Channel::Closed);
    QVERIFY2(maxUnsent <= net::Channel::kMaxUnsentBytes + padding.size() + 100,
             QByteArray::number(maxUnsent));
    QVERIFY(goodTrafficFlows());
    verifyGoodPeersWhole();
}

// ---------------------------------------------------------------- stopping

void TstHostile::stopWhileAPeerIsHandled_data() {
    QTest::addColumn<bool>("drawing");
    QTest::newRow("lock on the control channel") << false;
    QTest::newRow("stroke on the drawing channel") << true;
}

// The host presses Stop while a peer's packet is still being handled (the
// click is taken while the handler lets events run): every socket goes, also
// the one whose arrival is on the stack, and the host stays whole.
void TstHostile::stopWhileAPeerIsHandled() {
    QFETCH(bool, drawing);
    Player& h = *m_host;
    bool clicked = false;
    const auto stop = [&] {
        if (std::exchange(clicked, true))
            return;
        QTimer::singleShot(0, &h.form, [&] {
            QTest::mouseClick(h.form.controls().imgHostDisconnect, Qt::LeftButton);
        });
    };
    if (drawing)
        connect(&h.form.board(), &Board::changed, this, stop);
    else
        connect(&h.form.board(), &Board::lockChanged, this, stop);

    if (drawing)
        m_ann->drawing.send(wire::StrokePoint{m_ann->colour, 30, 30}.encode() +
                            (wire::StrokeLine{m_ann->colour, 40, 40}.encode()));
    else
        m_ann->control.send(wire::Lock{true}.encode());
    QVERIFY(QTest::qWaitFor([&] { return h.session().state() == ConnectionState::Disconnected; },
                            kSlowMs));
    QVERIFY(m_bob->control.waitFor(wire::SessionStatus{false}.encode()));
    QVERIFY(m_ann->control.waitForClose());
    QCOMPARE(h.session().control().highest(), 0);
    QCOMPARE(h.session().drawing().highest(), 0);
    QVERIFY(unlocked(h));
    QTest::qWait(50); // deferred deletions run
    QVERIFY(h.session().control().findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly).isEmpty());
}

// ---------------------------------------------------------------- keep-alive

void TstHostile::keepAliveOnEverySocket() {
#if defined(Q_OS_LINUX)
    // A client of its own as well, to see the connecting side.
    SessionUnderTest client(m_controlPort, m_drawPort);
    client.connect();
    QVERIFY(QTest::qWaitFor([&] { return client.session.drawing().isConnected(0); }, kSlowMs));

    QList<QTcpSocket*> sockets;
    for (net::Channel* s : {&m_host->session().control(), &m_host->session().drawing(),
                            &client.session.control(), &client.session.drawing()})
        sockets += s->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly);
    // Host: Ann, Bob and the client on both channels; the client: its two.
    QCOMPARE(sockets.size(), 8);
    for (QTcpSocket* s : sockets) {
        const int fd = int(s->socketDescriptor());
        QVERIFY(fd >= 0);
        int on = 0, idle = 0, interval = 0, count = 0;
        socklen_t n = sizeof(int);
        QCOMPARE(::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &n), 0);
        QCOMPARE(::getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &n), 0);
        QCOMPARE(::getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &n), 0);
        QCOMPARE(::getsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, &n), 0);
        unsigned int userTimeoutMs = 0;
        socklen_t un = sizeof userTimeoutMs;
        QCOMPARE(::getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, &un), 0);
        QCOMPARE(on, 1);
        QCOMPARE(idle, net::Connection::kKeepAliveIdleSeconds);
        QCOMPARE(interval, net::Connection::kKeepAliveIntervalSeconds);
        QCOMPARE(count, net::Connection::kKeepAliveProbes);
        // A peer that vanishes while data is on its way to it is given up
        // when the probes of an idle one would be, not after the
        // retransmission time.
        QCOMPARE(userTimeoutMs, unsigned(idle + interval * count) * 1000u);
    }
#else
    QSKIP("reads the options with the Linux socket calls");
#endif
}

// ---------------------------------------------------------------- everything at once

void TstHostile::allHostilePeersAtOnce() {
    Player& h = *m_host;
    static constexpr qint64 kMostFlood = 512 * 1024 * 1024;
    LoopWatch watch;

    // Floods on both channels, for as long as the other peers do their worst.
    Flooder floodControl(m_controlPort, "C:", kMostFlood, 1);
    Flooder floodDrawing(m_drawPort, "P,255:", kMostFlood, 1);
    int floodControlSlot = 0, floodDrawingSlot = 0;
    QVERIFY(QTest::qWaitFor([&] {
        if (floodControl.localPort)
            floodControlSlot = slotOf(h.session().control(), floodControl.localPort);
        if (floodDrawing.localPort)
            floodDrawingSlot = slotOf(h.session().drawing(), floodDrawing.localPort);
        return floodControlSlot > 0 && floodDrawingSlot > 0;
    }));
    watch.watch(h.session().control(), floodControlSlot);
    watch.watch(h.session().drawing(), floodDrawingSlot);

    // A peer that connects on both channels and never says a word.
    WirePeer silentControl, silentDrawing;
    QVERIFY(silentControl.connectTo(m_controlPort));
    QVERIFY(silentDrawing.connectTo(m_drawPort));
    QVERIFY(goodTrafficFlows(2));

    // A peer that takes the lock, draws a little and vanishes mid-stroke.
    qsizetype annMark = 0, bobMark = 0;
    {
        GoodPeer vic("Vic", 0x00808080u, 550);
        QVERIFY(vic.join(h, m_controlPort, m_drawPort));
        annMark = m_ann->control.received.size();
        bobMark = m_bob->control.received.size();
        vic.control.send(wire::Lock{true}.encode());
        QVERIFY(QTest::qWaitFor([&] { return h.form.board().blnBoardLocked(); }));
        vic.drawing.send(wire::StrokePoint{vic.colour, 560, 500}.encode());
        vic.drawing.send(wire::StrokeLine{vic.colour, 570, 510}.encode());
        QVERIFY(goodTrafficFlows(2));
        vic.control.socket.abort();
        vic.drawing.socket.abort();
    }
    QVERIFY(QTest::qWaitFor([&] { return unlocked(h); }));
    for (auto [p, mark] : {std::pair{m_ann.get(), annMark}, std::pair{m_bob.get(), bobMark}}) {
        QVERIFY(p->control.waitFor(wire::Lock{false}.encode()));
        const qsizetype locked = p->control.received.indexOf(wire::Lock{true}.encode(), mark);
        QVERIFY(locked >= 0);
        QVERIFY(p->control.received.indexOf(wire::Lock{false}.encode(), locked) > locked);
    }

    // Connections that open and close in a loop, some before their welcome.
    for (int i = 0; i < 60; ++i) {
        WirePeer churn;
        QVERIFY(churn.connectTo(i % 2 ? m_drawPort : m_controlPort));
        if (i % 3 == 0 && i % 2 == 0)
            QVERIFY(churn.waitFor("S:Connected++"));
        if (i % 4 < 2)
            churn.socket.abort();
        else
            churn.socket.disconnectFromHost();
        if (i % 10 == 0)
            QVERIFY(goodTrafficFlows(1));
    }

    // A peer that speaks every kind with broken fields, then leaves.
    {
        WirePeer broken, brokenDrawing;
        QVERIFY(broken.connectTo(m_controlPort));
        QVERIFY(brokenDrawing.connectTo(m_drawPort));
        QVERIFY(broken.waitFor("S:Connected++"));
        const int slot = slotOf(h.session().control(), broken);
        const int drawSlot = slotOf(h.session().drawing(), brokenDrawing);
        QVERIFY(slot > 0 && drawSlot > 0);
        qint64 sent = 0, sentDrawing = 0;
        const QByteArray huge(30000, '7');
        for (const QByteArray& p :
             {QByteArray("N:"), "N:" + huge, QByteArray("C"), QByteArray("Z:x"),
              QByteArray("R:a:b:c"), QByteArray("W:"), QByteArray("B:Maybe++"),
              QByteArray("I,x,990:1,1++"), "I,255,990:" + huge + ",1++", QByteArray("G,:,++"),
              QByteArray("S++"), QByteArray("X++"), QByteArray("U:,,,"), QByteArray("M:")}) {
            broken.send(p);
            sent += p.size();
            // Each in an arrival of its own, so none runs into the next.
            QVERIFY(
                QTest::qWaitFor([&] { return h.session().control().receivedBytes(slot) == sent; }));
        }
        for (const QByteArray& p :
             {QByteArray("P,x:1,1++"), QByteArray("L,255:1++"), QByteArray("E:,++"),
              "P,255:" + huge + "++", QByteArray("L,255:99999,99999++")}) {
            brokenDrawing.send(p);
            sentDrawing += p.size();
            QVERIFY(QTest::qWaitFor(
                [&] { return h.session().drawing().receivedBytes(drawSlot) == sentDrawing; }));
        }
        QVERIFY(goodTrafficFlows(2));
        broken.socket.abort();
        brokenDrawing.socket.abort();
        QVERIFY(QTest::qWaitFor(
            [&] { return h.session().control().state(slot) == net::Channel::Closed; }));
    }

    // The floods end; the host took in all of them.
    QVERIFY(!floodControl.done && !floodDrawing.done);
    floodControl.stop = true;
    floodDrawing.stop = true;
    QVERIFY(QTest::qWaitFor(
        [&] {
            return floodControl.done && floodDrawing.done &&
                   h.session().control().receivedBytes(floodControlSlot) == floodControl.written &&
                   h.session().drawing().receivedBytes(floodDrawingSlot) == floodDrawing.written;
        },
        kSlowMs));
    floodControl.release = true;
    floodDrawing.release = true;
    QVERIFY(QTest::qWaitFor(
        [&] {
            return h.session().control().state(floodControlSlot) == net::Channel::Closed &&
                   h.session().drawing().state(floodDrawingSlot) == net::Channel::Closed;
        },
        kSlowMs));
    QVERIFY2(watch.maxHeld <= kHeldCap, QByteArray::number(watch.maxHeld));
    QVERIFY2(watch.maxStep <= kStepCap, QByteArray::number(watch.maxStep));
    QVERIFY(h.session().control().discards(floodControlSlot) > 0);
    QVERIFY(h.session().drawing().discards(floodDrawingSlot) > 0);

    QVERIFY(goodTrafficFlows(3));
    verifyGoodPeersWhole();
    QCOMPARE(dataErrors(h), 0);
    QVERIFY(h.prompts.messages.isEmpty());
    // Only the good peers and the silent one are still there, and the host
    // keeps no socket of a peer that has gone.
    QCOMPARE(connectedControlSlots(h), 3);
    QVERIFY(silentControl.socket.state() == QAbstractSocket::ConnectedState);
    QVERIFY(QTest::qWaitFor([&] {
        return h.session().control().findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly).size() ==
                   3 &&
               h.session().drawing().findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly).size() ==
                   3;
    }));
}

QTEST_MAIN(TstHostile)
#include "tst_hostile.moc"
