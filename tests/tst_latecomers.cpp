// Players who join late or lose their connection get the board back: the
// host keeps the board's story and replays it to a newcomer over the packets
// every peer knows, sends it the last chat lines, and a client whose host
// vanished tries again by itself. The host can also send a player away.
#include "player.h"
#include "raw_peer.h"
#include "relay.h"
#include "session_under_test.h"

#include "chat/chat.h"
#include "common/units.h"
#include "maps/saved_boards.h"
#include "session/replay.h"
#include "session/session.h"
#include "session/story.h"
#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"

#include <QComboBox>
#include <QDir>
#include <QTest>
#include <memory>

using namespace kelvarn;
using namespace kelvarn::test;

namespace {

#if defined(Q_OS_LINUX)
// A receive buffer that holds little until it is read.
constexpr int kSmallReceiveBuffer = 4096;
#endif

// The pixels an item draws, as the board draws them: the 2-pixel pen, the
// 18 x 18 marker, the 20 x 20 eraser square and class icon.
QRect drawnArea(const wire::BoardItem& item, QPoint from) {
    return std::visit(
        wire::Overloaded{
            [](const wire::StrokePoint& i) { return QRect(QPoint(i.x, i.y), QSize(2, 2)); },
            [&](const wire::StrokeLine& i) {
                return QRect(from, QPoint(i.x, i.y)).normalized().adjusted(0, 0, 1, 1);
            },
            [](const wire::Marker& i) { return QRect(QPoint(i.x - 9, i.y - 9), QSize(18, 18)); },
            [](const wire::Erase& i) { return QRect(QPoint(i.x - 10, i.y - 10), QSize(20, 20)); },
            [](const wire::ClassIcon& i) {
                return QRect(QPoint(i.x - 10, i.y - 10), QSize(20, 20));
            }},
        item);
}

// How a story reached a raw peer: where each item arrived, and what is wrong.
struct Delivery {
    QString error;      // an item missing, twice, or something that is no item of it
    QString orderError; // two items whose pixels meet, arrived the wrong way round
    int anchors = 0;    // points that only start the line right after them
    // Per story item: its place among its channel's packets, and the number
    // of the arrival that brought it.
    QList<int> position, arrival;
};

// Checks that the peer got every item of the story exactly once, on its own
// channel, and nothing else but points that anchor the line after them; and
// that wherever two items' pixels meet, the later one arrived later.
Delivery deliveryOf(const QByteArrayList& story, const RawPeer& peer, qsizetype controlStart) {
    Delivery d;
    d.position.fill(-1, story.size());
    d.arrival.fill(-1, story.size());
    for (int channel = 0; channel < 2; ++channel) {
        const QByteArray& stream = channel == 0 ? peer.drawing.received : peer.control.received;
        QMultiHash<QByteArray, int> waiting; // story items of this channel not seen yet
        for (int i = story.size() - 1; i >= 0; --i)
            if (int(wire::isDrawingKind(story[i][0]) ? 0 : 1) == channel)
                waiting.insert(story[i], i);
        qsizetype at = channel == 0 ? 0 : controlStart;
        int place = 0;
        QByteArray previous;
        while (at < stream.size()) {
            const qsizetype end = stream.indexOf("++", at);
            if (end < 0) {
                d.error = "an unfinished packet: " + stream.mid(at);
                return d;
            }
            const QByteArray packet = stream.mid(at, end + 2 - at);
            at = end + 2;
            const int kind = wire::isDrawingKind(packet[0]) ? 0 : 1;
            if (!QByteArray("PLEIG").contains(packet[0]) || kind != channel) {
                d.error = "not a board item of this channel: " + packet;
                return d;
            }
            const auto it = waiting.find(packet);
            // Items that are the same bytes are taken in the story's order.
            auto first = it;
            for (auto j = it; j != waiting.end() && j.key() == packet; ++j)
                if (j.value() < first.value())
                    first = j;
            if (first != waiting.end()) {
                d.position[first.value()] = place++;
                d.arrival[first.value()] = peer.arrivalOf(packet, at);
                waiting.erase(first);
            } else if (packet[0] == 'P') {
                previous = packet; // must anchor the next packet, a line
                ++d.anchors;
                continue;
            } else {
                d.error = "an item that is not in the story, or twice: " + packet;
                return d;
            }
            if (!previous.isEmpty()) {
                const auto point = wire::StrokePoint::decode(previous);
                const auto line = wire::StrokeLine::decode(packet);
                if (!point || !line || point->colour != line->colour) {
                    d.error = "a point that anchors no line: " + previous;
                    return d;
                }
                previous.clear();
            }
        }
        if (!waiting.isEmpty()) {
            d.error = QStringLiteral("%1 items missing, the first %2")
                          .arg(waiting.size())
                          .arg(QString::fromLatin1(waiting.begin().key()));
            return d;
        }
    }
    // Where pixels meet, the story's order.
    QList<QRect> areas;
    QPoint current(0, 0);
    for (const QByteArray& packet : story) {
        const auto item = wire::decodeItem(packet);
        areas << drawnArea(*item, current);
        if (const auto* point = std::get_if<wire::StrokePoint>(&*item))
            current = QPoint(point->x, point->y);
        else if (const auto* line = std::get_if<wire::StrokeLine>(&*item))
            current = QPoint(line->x, line->y);
    }
    for (int i = 0; i < story.size(); ++i) {
        for (int j = i + 1; j < story.size(); ++j) {
            if (!areas[i].intersects(areas[j]))
                continue;
            const bool sameChannel =
                wire::isDrawingKind(story[i][0]) == wire::isDrawingKind(story[j][0]);
            const bool inOrder =
                sameChannel ? d.position[i] < d.position[j] : d.arrival[i] < d.arrival[j];
            if (!inOrder) {
                d.orderError = QStringLiteral("item %1 (%2) came after item %3 (%4)")
                                   .arg(i)
                                   .arg(QString::fromLatin1(story[i]))
                                   .arg(j)
                                   .arg(QString::fromLatin1(story[j]));
                return d;
            }
        }
    }
    return d;
}

} // namespace

class TstLatecomers : public QObject {
    Q_OBJECT

    quint16 m_port = 0;
    quint16 m_drawPort = 0;

  private slots:
    void init() {
        m_port = freePort();
        m_drawPort = freePort();
    }

    // The story and the chat history on their own.
    void walkKeepsOverlappingItemsInOrder_data();
    void walkKeepsOverlappingItemsInOrder();
    void storyStopsGrowingAtItsBound();
    void chatHistoryKeepsTheLastLines();

    // At the wire, against peers that speak only the classic protocol.
    void latePeerGetsTheStoryInOrder();
    void switchWaitsUntilTheOtherChannelIsTakenIn();
    void liveItemsDuringAReplayComeAfterIt();
    void chatBehindAStalledReplayIsBounded();
    void nothingComesBetweenTheWelcomePair();
    void latePeerGetsTheLastChatLines();
    void chatHistoryFollowsTheReplay();
    void removedPeerHearsTheEndAndIsRefused();

    // Whole windows.
    void lateClientSeesTheHostsBoard_data();
    void lateClientSeesTheHostsBoard();
    void fullStoryShowsOnTheHostsStatusLine();
    void clientComesBackWhenTheHostRestarts();
    void droppedClientGetsItsBoardBack();
    void clientWithoutItsDrawingChannelComesBack();
    void tryingStops_data();
    void tryingStops();
    void hostSendsAPlayerAway();
};

// ---------------------------------------------------------------- story

void TstLatecomers::walkKeepsOverlappingItemsInOrder_data() {
    QTest::addColumn<QByteArrayList>("drawn");    // items as the host drew them; "reset" resets
    QTest::addColumn<QByteArrayList>("expected"); // the walk: runs of one channel each
    // Where comparing items directly lets more pass than the grid: its walk.
    QTest::addColumn<QByteArrayList>("direct");

    QTest::newRow("marker far from the strokes joins the other markers")
        << QByteArrayList{"I,65535,990:500,500++", "P,255:10,10++", "L,255:40,10++",
                          "I,65535,990:600,500++", "P,255:10,50++"}
        << QByteArrayList{"P,255:10,10++L,255:40,10++P,255:10,50++",
                          "I,65535,990:500,500++I,65535,990:600,500++"}
        << QByteArrayList{};
    QTest::newRow("marker stamped on a stroke comes after it")
        << QByteArrayList{"P,255:100,100++", "L,255:160,100++", "I,65535,990:130,100++"}
        << QByteArrayList{"P,255:100,100++L,255:160,100++", "I,65535,990:130,100++"}
        << QByteArrayList{};
    QTest::newRow("stroke drawn across a marker comes after the marker")
        << QByteArrayList{"I,65535,990:120,100++", "P,255:60,100++", "L,255:140,100++"}
        << QByteArrayList{"P,255:60,100++", "I,65535,990:120,100++", "L,255:140,100++"}
        << QByteArrayList{};
    QTest::newRow("eraser over a marker comes after it")
        << QByteArrayList{"I,65535,990:200,200++", "E:205,205++"}
        << QByteArrayList{"I,65535,990:200,200++", "E:205,205++"} << QByteArrayList{};
    QTest::newRow("icon over a stroke, eraser over the icon")
        << QByteArrayList{"P,255:300,300++", "L,255:340,300++", "G,SNP:320,300++", "E:320,300++"}
        << QByteArrayList{"P,255:300,300++L,255:340,300++", "G,SNP:320,300++", "E:320,300++"}
        << QByteArrayList{};
    QTest::newRow("items beyond the grid still wait for each other")
        << QByteArrayList{"P,255:5000,5000++", "L,255:5040,5000++", "I,65535,990:6000,9000++",
                          "E:7000,7000++"}
        << QByteArrayList{"P,255:5000,5000++L,255:5040,5000++", "I,65535,990:6000,9000++",
                          "E:7000,7000++"}
        << QByteArrayList{"P,255:5000,5000++L,255:5040,5000++E:7000,7000++",
                          "I,65535,990:6000,9000++"};
    QTest::newRow("only what follows the last reset")
        << QByteArrayList{"P,255:10,10++", "I,65535,990:10,10++", "reset", "P,255:20,20++"}
        << QByteArrayList{"P,255:20,20++"} << QByteArrayList{};
    QTest::newRow("a stroke going on across a reset starts where it was")
        << QByteArrayList{"P,255:10,10++", "L,255:30,10++", "reset", "L,255:50,10++"}
        << QByteArrayList{"P,255:30,10++L,255:50,10++"} << QByteArrayList{};
    // A point clear of the marker and a stroke far from everything go in the
    // first run; the lines go last, each anchored where it starts.
    QTest::newRow("far strokes pass a crossed marker")
        << QByteArrayList{"P,255:100,100++", "L,255:160,100++", "I,65535,990:130,100++",
                          "P,255:130,80++",  "L,255:130,120++", "P,255:500,500++",
                          "L,255:560,500++"}
        << QByteArrayList{"P,255:100,100++L,255:160,100++P,255:130,80++P,255:500,500++",
                          "I,65535,990:130,100++",
                          "P,255:130,80++L,255:130,120++P,255:500,500++L,255:560,500++"}
        << QByteArrayList{};
    QTest::newRow("an icon of unknown code follows the icon before it")
        << QByteArrayList{"E:100,100++", "I,65535,990:100,100++", "E:100,100++", "G,SNP:100,100++",
                          "G,XYZ:500,500++"}
        << QByteArrayList{"E:100,100++", "I,65535,990:100,100++", "E:100,100++",
                          "G,SNP:100,100++G,XYZ:500,500++"}
        << QByteArrayList{};
}

void TstLatecomers::walkKeepsOverlappingItemsInOrder() {
    QFETCH(QByteArrayList, drawn);
    QFETCH(QByteArrayList, expected);
    QFETCH(QByteArrayList, direct);
    BoardStory story;
    for (const QByteArray& packet : drawn) {
        if (packet == "reset") {
            story.reset();
            continue;
        }
        const auto item = wire::decodeItem(packet);
        QVERIFY2(item, packet.constData());
        QVERIFY(story.record(packet, *item));
    }
    // On the grid, as a long story is planned, and item by item, as a few.
    for (const std::size_t directUpTo : {std::size_t(0), story.size()}) {
        StoryWalk walk(story.chapter());
        QByteArrayList runs;
        for (const StoryRun& run :
             planRuns(*story.chapter(), 0, story.size(), 0, {-1, -1}, directUpTo)) {
            runs << QByteArray();
            for (std::uint32_t i : run.items)
                runs.last() += walk.take(i);
        }
        QCOMPARE(runs, directUpTo > 0 && !direct.isEmpty() ? direct : expected);
    }
}

void TstLatecomers::storyStopsGrowingAtItsBound() {
    BoardStory story;
    const QByteArray packet = (wire::StrokeLine{255, 10, 10}.encode());
    const wire::BoardItem item = *wire::decodeItem(packet);
    for (std::size_t i = 0; i < BoardStory::kMaxItems; ++i)
        QVERIFY(story.record(packet, item));
    QVERIFY(!story.isFull());
    QVERIFY(!story.record(packet, item));
    QVERIFY(story.isFull());
    QCOMPARE(story.size(), BoardStory::kMaxItems);
    // Its memory stays within the bound too, not twice it.
    QVERIFY(story.chapter()->items.capacity() <= BoardStory::kMaxItems);

    // A reset makes room again; item numbers keep growing.
    const std::uint64_t next = story.nextNumber();
    story.reset();
    QVERIFY(!story.isFull());
    QCOMPARE(story.size(), std::size_t(0));
    QCOMPARE(story.record(packet, item), std::optional<std::uint64_t>(next));

    // The byte bound holds for long items too.
    story.reset();
    const QByteArray padded = "L,255:" + QByteArray(200, ' ') + "10,10++";
    const wire::BoardItem paddedItem = *wire::decodeItem(padded);
    while (story.record(padded, paddedItem)) {
    }
    QVERIFY(story.isFull());
    QVERIFY(story.bytes() <= BoardStory::kMaxBytes);
    QVERIFY(story.bytes() > BoardStory::kMaxBytes - padded.size());
    QVERIFY(story.chapter()->text.capacity() <= BoardStory::kMaxBytes);
}

void TstLatecomers::chatHistoryKeepsTheLastLines() {
    ChatHistory history;
    for (int i = 0; i < 105; ++i)
        history.add(wire::Chat{QStringLiteral("Ann: %1").arg(i)}.encode(), i % 2 ? 1 : 0);
    std::vector<QByteArray> lines = history.lines();
    QCOMPARE(lines.size(), ChatHistory::kMaxLines);
    QCOMPARE(lines.front(), QByteArray("C:Ann: 5"));
    QCOMPARE(lines.back(), QByteArray("C:Ann: 104"));

    // The late rest of slot 1's last line goes on in place.
    history.extend(1, " and more");
    lines = history.lines();
    QCOMPARE(lines[lines.size() - 2], QByteArray("C:Ann: 103 and more"));
    // Without such a line it is a line of its own.
    history.extend(7, "lost");
    QCOMPARE(history.lines().back(), QByteArray("C:lost"));

    // A few long lines fill the byte bound before the line bound.
    for (int i = 0; i < 20; ++i)
        history.add("C:" + QByteArray(10'000, 'x'), 0);
    QVERIFY(history.bytes() <= ChatHistory::kMaxBytes);
    QCOMPARE(history.lines().size(), std::size_t(ChatHistory::kMaxBytes / 10'002));
}

// ---------------------------------------------------------------- at the wire

void TstLatecomers::latePeerGetsTheStoryInOrder() {
    SessionUnderTest h(m_port, m_drawPort);
    h.startHost();
    RawPeer ann;
    QVERIFY(ann.join(m_port, m_drawPort));

    // The story, one item at a time so that the host's order is this order:
    // Ann's items (the host renders them) and the host's own.
    const QByteArrayList story{
        "P,255:100,100++",          // 0 Ann's stroke
        "L,255:160,100++",          // 1
        "I,65535,990:130,100++",    // 2 Ann's marker on her stroke
        "P,65280:400,400++",        // 3 the host's stroke
        "L,65280:450,450++",        // 4
        "E:130,100++",              // 5 Ann erases over her marker
        "G,SNP:420,420++",          // 6 the host's class icon on its stroke
        "I,16711808,1440:600,50++", // 7 a marker far from everything
        "P,255:10,600++",           // 8
        "L,255:130,90++",           // 9 a line across the erased marker, from (10, 600)
    };
    const QList<int> hosts{3, 4, 6};
    for (int i = 0; i < story.size(); ++i) {
        if (hosts.contains(i)) {
            h.session.sendItemToEveryone(*wire::decodeItem(story[i]));
            continue;
        }
        const int seen = h.itemsSeen();
        ann.send(story[i]);
        QVERIFY(QTest::qWaitFor([&] { return h.itemsSeen() == seen + 1; }));
    }

    RawPeer bob;
    QVERIFY(bob.join(m_port, m_drawPort));
    const QByteArray welcome =
        (wire::Welcome{"Odessa", 1}.encode()) + wire::SessionStatus{true}.encode();
    qsizetype drawingSize = 0, controlSize = welcome.size();
    for (const QByteArray& item : story)
        (wire::isDrawingKind(item[0]) ? drawingSize : controlSize) += item.size();
    QVERIFY(QTest::qWaitFor([&] {
        return bob.drawing.received.size() >= drawingSize &&
               bob.control.received.size() >= controlSize;
    }));
    QTest::qWait(100); // nothing more follows
    QVERIFY(bob.control.received.startsWith(welcome));
    const Delivery d = deliveryOf(story, bob, welcome.size());
    QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
    QVERIFY2(d.orderError.isEmpty(), qPrintable(d.orderError));
    QCOMPARE(d.anchors, 0); // every line here follows its stroke's previous item
}

// A newcomer that never reads its drawing channel stalls its replay; the
// chat lines that wait behind it are bounded: past the bound it is let go
// like any peer that stops reading.
void TstLatecomers::chatBehindAStalledReplayIsBounded() {
#if !defined(Q_OS_LINUX)
    QSKIP("needs a socket with a small receive buffer");
#else
    const QByteArray line = (wire::Chat{QString(1000, 'x')}.encode());
    SessionUnderTest h(m_port, m_drawPort);
    h.startHost();
    h.session.sendItemToEveryone(wire::StrokePoint{255, 10, 10});
    for (int i = 1; i < 20000; ++i)
        h.session.sendItemToEveryone(wire::StrokeLine{255, 10 + i % 300, 10 + i % 200});
    h.session.sendItemToEveryone(
        *wire::decodeItem("I,65535,990:100,100++")); // on the strokes: after them

    RawPeer bob;
    QVERIFY(bob.joinControl(m_port));
    // The drawing connection holds little and is never read.
    bob.drawing.stopReading();
    QVERIFY(bob.drawing.connectNow(m_drawPort, kSmallReceiveBuffer));
    QVERIFY(QTest::qWaitFor([&] { return h.session.drawSlots() == 1; }));

    // Just under the bound it stays; past it, it goes.
    const qint64 fits = Replay::kMaxBacklogBytes / line.size();
    for (qint64 i = 0; i < fits; ++i)
        h.session.announceToPeers(*wire::decode(line));
    QTest::qWait(200);
    QCOMPARE(bob.control.socket.state(), QAbstractSocket::ConnectedState);
    h.session.announceToPeers(*wire::decode(line));
    h.session.announceToPeers(*wire::decode(line));
    QVERIFY(bob.control.waitForClose());
    QVERIFY(!bob.control.received.contains(line));
#endif
}

// A receiver that is slow to take its drawing channel in: the marker that
// lies on the last stroke waits until the strokes are acknowledged, however
// long that takes, and comes after them.
void TstLatecomers::switchWaitsUntilTheOtherChannelIsTakenIn() {
#if !defined(Q_OS_LINUX)
    QSKIP("needs a socket with a small receive buffer");
#else
    SessionUnderTest h(m_port, m_drawPort);
    h.startHost();
    QByteArray drawing;
    for (int i = 0; i < 4000; ++i) {
        const QByteArray item = i == 0
                                    ? (wire::StrokePoint{255, 10, 10}.encode())
                                    : (wire::StrokeLine{255, 10 + i % 300, 10 + i % 200}.encode());
        h.session.sendItemToEveryone(*wire::decodeItem(item));
        drawing += item;
    }
    const QByteArray marker =
        (wire::Marker{65535, QString::number(990), 10 + 3999 % 300, 10 + 3999 % 200}.encode());
    h.session.sendItemToEveryone(*wire::decodeItem(marker));

    RawPeer bob;
    QVERIFY(bob.joinControl(m_port));
    // The drawing connection holds little and is not read yet.
    bob.drawing.stopReading();
    QVERIFY(bob.drawing.connectNow(m_drawPort, kSmallReceiveBuffer));

    QTest::qWait(600);
    QVERIFY2(!bob.control.received.contains(marker),
             "the marker went before the strokes were taken in");
    bob.drawing.resumeReading();
    QVERIFY(QTest::qWaitFor([&] {
        return bob.drawing.received.size() >= drawing.size() &&
               bob.control.received.contains(marker);
    }));
    QCOMPARE(bob.drawing.received, drawing);
    QCOMPARE(bob.control.received,
             (wire::Welcome{"Odessa", 1}.encode()) + wire::SessionStatus{true}.encode() + marker);
#endif
}

void TstLatecomers::liveItemsDuringAReplayComeAfterIt() {
    SessionUnderTest h(m_port, m_drawPort);
    h.startHost();
    RawPeer ann;
    QVERIFY(ann.join(m_port, m_drawPort));

    // A long story with markers between strokes, so that the replay has to
    // switch channels and takes a while: in each of eight columns a stroke,
    // a marker on it, and a line across the marker.
    QByteArrayList story;
    const auto draw = [&](const QByteArray& item) {
        h.session.sendItemToEveryone(*wire::decodeItem(item));
        story << item;
    };
    for (int column = 0; column < 8; ++column) {
        const int x = 20 + column * 80;
        draw(wire::StrokePoint{255, x, 20}.encode());
        for (int i = 1; i < 1500; ++i)
            draw(wire::StrokeLine{255, x + (i % 2) * 40, 20 + (i % 580)}.encode());
        draw(wire::Marker{65535, QString::number(990), x + 20, 300}.encode());
        draw(wire::StrokeLine{255, x + 20, 310}.encode());
    }
    const int storySize = story.size();

    RawPeer bob;
    QVERIFY(bob.join(m_port, m_drawPort));
    const int bobSlot = h.session.controlSlots();
    // Ann goes on drawing meanwhile; some of it reaches the host while the
    // replay to Bob runs.
    int duringReplay = 0;
    // Bob's own items, sent during his replay, go into the story too, but
    // never back to Bob: he drew them.
    const QByteArrayList own{(wire::StrokePoint{65280, 5, 5}.encode()),
                             (wire::Marker{65280, QString::number(990), 5, 5}.encode())};
    for (int i = 0; i < 400; ++i) {
        if (i == 5) {
            QVERIFY(h.session.latecomers().replay(bobSlot) != nullptr);
            for (const QByteArray& item : own) {
                const int seen = h.itemsSeen();
                bob.send(item);
                QVERIFY(QTest::qWaitFor([&] { return h.itemsSeen() == seen + 1; }));
            }
        }
        if (h.session.latecomers().replay(bobSlot) == nullptr && i >= 20)
            break;
        const QByteArray stroke = i == 0 ? (wire::StrokePoint{16711680, 700, 10}.encode())
                                         : (wire::StrokeLine{16711680, 700, 10 + i}.encode());
        const QByteArray marker = (wire::Marker{255, QString::number(1440), 740, 10 + i}.encode());
        ann.send(stroke);
        ann.send(marker);
        story << stroke << marker;
        const int seen = h.itemsSeen();
        QVERIFY(QTest::qWaitFor([&] { return h.itemsSeen() == seen + 2; }));
        if (h.session.latecomers().replay(bobSlot) != nullptr)
            ++duringReplay;
    }
    QVERIFY2(duringReplay > 0, "the replay ended before anything came meanwhile");

    const QByteArray welcome =
        (wire::Welcome{"Odessa", 1}.encode()) + wire::SessionStatus{true}.encode();
    qsizetype drawingSize = 0, controlSize = welcome.size();
    for (const QByteArray& item : story)
        (wire::isDrawingKind(item[0]) ? drawingSize : controlSize) += item.size();
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return bob.drawing.received.size() >= drawingSize &&
                            bob.control.received.size() >= controlSize;
                 },
                 20000),
             qPrintable(QStringLiteral("drawing %1 of %2 bytes, control %3 of %4")
                            .arg(bob.drawing.received.size())
                            .arg(drawingSize)
                            .arg(bob.control.received.size())
                            .arg(controlSize)));
    QTest::qWait(100);
    for (const QByteArray& item : own)
        QVERIFY(!bob.drawing.received.contains(item) && !bob.control.received.contains(item));
    const Delivery d = deliveryOf(story, bob, welcome.size());
    QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
    QVERIFY2(d.orderError.isEmpty(), qPrintable(d.orderError));
    // What came meanwhile comes after the story, on each channel, in order.
    for (int channel = 0; channel < 2; ++channel) {
        int lastStory = -1, firstLive = INT_MAX, previousLive = -1;
        for (int i = 0; i < story.size(); ++i) {
            if (int(wire::isDrawingKind(story[i][0]) ? 0 : 1) != channel)
                continue;
            const int at = d.position[i];
            if (i < storySize) {
                lastStory = std::max(lastStory, at);
            } else {
                firstLive = std::min(firstLive, at);
                QVERIFY(at > previousLive);
                previousLive = at;
            }
        }
        QVERIFY2(lastStory < firstLive, channel == 0 ? "drawing" : "control");
    }
}

// A newcomer's request and another peer's item wait for the host together:
// the item passed on to everyone does not come between the newcomer's
// welcome and its "S:Connected++".
void TstLatecomers::nothingComesBetweenTheWelcomePair() {
#if !defined(Q_OS_LINUX)
    QSKIP("needs a connection made without the event loop");
#else
    SessionUnderTest h(m_port, m_drawPort);
    h.startHost();
    RawPeer ann;
    QVERIFY(ann.join(m_port, m_drawPort));
    const QByteArray marker = "I,65535,990:130,100++";

    // Both wait in the system before the host's event loop runs again.
    WirePeer bob;
    QVERIFY(bob.connectNow(m_port));
    ann.send(marker);

    QVERIFY(QTest::qWaitFor([&] { return bob.received.contains("S:Connected++"); }));
    QVERIFY(QTest::qWaitFor([&] { return h.itemsSeen() == 1; }));
    QTest::qWait(50);
    const QByteArray welcome =
        (wire::Welcome{"Odessa", 1}.encode()) + wire::SessionStatus{true}.encode();
    QVERIFY2(bob.received.startsWith(welcome), bob.received.constData());
#endif
}

void TstLatecomers::latePeerGetsTheLastChatLines() {
    SessionUnderTest h(m_port, m_drawPort);
    h.startHost();
    QByteArrayList expected;
    for (int i = 0; i < 105; ++i) {
        const QByteArray line = wire::Chat{QStringLiteral("Hank: line %1").arg(i)}.encode();
        h.session.announceToPeers(*wire::decode(line));
        if (i >= 5)
            expected << line;
    }
    WirePeer bob;
    QVERIFY(bob.connectTo(m_port));
    QVERIFY(bob.waitFor(expected.last(), 15000));
    // Each line is a read of its own: a receiver that ends a line at a pause
    // gets every line whole.
    QList<QByteArray> reads = bob.readsByPause(wire::Framer::kIdleFlushMs / 2);
    QCOMPARE(reads.takeFirst(), (wire::Welcome{"Odessa", 1}.encode()));
    QCOMPARE(reads.takeFirst(), wire::SessionStatus{true}.encode());
    QCOMPARE(reads, expected);
}

// A newcomer is busiest with its welcome and its replay. A line, which has no
// end mark, that reached it then could be read as one with the packet after
// it: the history comes once the board is up to date.
void TstLatecomers::chatHistoryFollowsTheReplay() {
    SessionUnderTest h(m_port, m_drawPort);
    h.startHost();
    h.session.sendItemToEveryone(wire::StrokePoint{255, 10, 100});
    for (int i = 0; i < 3000; ++i)
        h.session.sendItemToEveryone(wire::StrokeLine{255, 10 + i % 300, 100 + i % 7});
    const QByteArray marker = "I,65535,990:130,100++"; // on the strokes
    h.session.sendItemToEveryone(*wire::decodeItem(marker));
    const QByteArrayList lines{wire::Chat{QStringLiteral("Hank: one")}.encode(),
                               wire::Chat{QStringLiteral("Hank: two")}.encode()};
    for (const QByteArray& line : lines)
        h.session.announceToPeers(*wire::decode(line));

    RawPeer bob;
    QVERIFY(bob.join(m_port, m_drawPort));
    QVERIFY(QTest::qWaitFor([&] { return bob.control.received.endsWith(lines.last()); }, 10000));
    QCOMPARE(bob.control.received, (wire::Welcome{"Odessa", 1}.encode()) +
                                       wire::SessionStatus{true}.encode() + marker + lines.join());
    // The history came after the whole replay had arrived.
    const qsizetype firstLineEnd =
        bob.control.received.indexOf(lines.first()) + lines.first().size();
    QVERIFY(bob.arrivalOf(lines.first(), firstLineEnd) > bob.drawing.arrivals.last().number);
    QVERIFY(bob.arrivalOf(lines.first(), firstLineEnd) >
            bob.arrivalOf(marker, bob.control.received.indexOf(marker) + marker.size()));
}

void TstLatecomers::removedPeerHearsTheEndAndIsRefused() {
    SessionUnderTest h(m_port, m_drawPort);
    h.startHost();
    RawPeer ann;
    QVERIFY(ann.join(m_port, m_drawPort));
    QVERIFY(QTest::qWaitFor([&] { return h.session.drawSlots() == 1; }));

    h.session.RemovePeer(1);
    // An ordinary end of the session, then both connections close.
    QVERIFY(QTest::qWaitFor([&] {
        return ann.control.socket.state() == QAbstractSocket::UnconnectedState &&
               ann.drawing.socket.state() == QAbstractSocket::UnconnectedState;
    }));
    QVERIFY(ann.control.received.endsWith("S:Disconnected++"));
    QVERIFY(h.view.called("peerLeft 1"));

    // The address is refused on both channels, without taking a slot.
    WirePeer again, againDrawing;
    again.connectTo(m_port);
    againDrawing.connectTo(m_drawPort);
    QVERIFY(again.waitForClose() && againDrawing.waitForClose());
    QVERIFY(again.received.isEmpty());
    QCOMPARE(h.session.controlSlots(), std::int16_t(1));
    QCOMPARE(h.session.drawSlots(), std::int16_t(1));

    // Until hosting stops.
    h.session.DisconnectAll();
    h.startHost();
    WirePeer back;
    QVERIFY(back.connectTo(m_port));
    QVERIFY(back.waitFor("S:Connected++"));
}

// ---------------------------------------------------------------- windows

void TstLatecomers::lateClientSeesTheHostsBoard_data() {
    QTest::addColumn<QString>("board");
    QTest::newRow("1x") << "1x";
    QTest::newRow("2x") << "2x";
    QTest::newRow("loaded board") << "loaded";
}

void TstLatecomers::lateClientSeesTheHostsBoard() {
    QFETCH(QString, board);
    Player host(m_port, m_drawPort, "Hank");
    host.host();
    Player ann(m_port, m_drawPort, "Ann");
    ann.join();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }));

    if (board == "2x") {
        host.c.cboZoom->setCurrentText("2x");
        host.board().zoomTo("2x");
        QVERIFY(QTest::qWaitFor([&] { return ann.picture().width() == 1328; }));
    }
    const QImage clean = host.picture();
    ann.board().toolReleased(Tool::Pen, Qt::LeftButton);
    if (board == "loaded") {
        // Drawn before the host loads a board: gone from the host's board,
        // so a late joiner must not get it either.
        ann.stroke({QPoint(300, 500), QPoint(320, 510), QPoint(340, 520), QPoint(360, 530),
                    QPoint(380, 540), QPoint(400, 550)});
        QVERIFY(QTest::qWaitFor([&] { return host.picture() != clean; }));
        const QString folder = host.platform.home.filePath("Saved Maps/Odessa");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/plan.bmp";
        QVERIFY(clean.save(file));
        host.prompts.files.push_back(file);
        QVERIFY(host.form.savedBoards().load());
        QCOMPARE(differingPixels(host.picture(), clean), 0);
    }

    // Ann draws two strokes and stamps a marker on one; the host stamps a
    // marker and drops class icons across a stroke; Ann erases across the
    // host's marker.
    QList<QPoint> first, second;
    for (int i = 0; i <= 40; ++i) {
        first << QPoint(60 + i * 6, 100 + (i % 9) * 4);
        second << QPoint(120 + (i % 5) * 3, 60 + i * 7);
    }
    ann.stroke(first);
    ann.stroke(second);
    ann.board().toolReleased(Tool::Defend, Qt::LeftButton);
    QTest::mouseClick(&ann.form.boardView(), Qt::RightButton, {}, QPoint(126, 120));
    QTest::mouseClick(&host.form.boardView(), Qt::RightButton, {}, QPoint(200, 250));
    QVERIFY(host.board().dropClass("SNP", QPoint(180, 110)));
    QVERIFY(host.board().dropClass("MG", QPoint(250, 120)));
    ann.board().toolReleased(Tool::Eraser, Qt::LeftButton);
    QList<QPoint> rub;
    for (int i = 0; i <= 10; ++i)
        rub << QPoint(185 + i * 3, 245 + i);
    ann.stroke(rub);
    // Everything has reached the host once its board stops changing.
    QImage settled;
    QVERIFY(QTest::qWaitFor([&] {
        const QImage now = host.picture();
        const bool same = now == settled;
        settled = now;
        QTest::qWait(50);
        return same;
    }));
    QVERIFY(differingPixels(settled, clean) > 1000);

    Player bob(m_port, m_drawPort, "Bob");
    bob.join();
    QVERIFY(QTest::qWaitFor([&] { return bob.status() == "Connected"; }));
    // Same machine, same renderer, one process: the late board equals the
    // host's exactly (a tolerance of 0 pixels).
    QVERIFY2(
        QTest::qWaitFor([&] { return differingPixels(bob.picture(), host.picture()) == 0; }, 10000),
        qPrintable(QStringLiteral("%1 pixels differ")
                       .arg(differingPixels(bob.picture(), host.picture()))));
}

void TstLatecomers::fullStoryShowsOnTheHostsStatusLine() {
    Player host(m_port, m_drawPort, "Hank");
    host.host();
    const QByteArray item = (wire::StrokeLine{255, 10, 10}.encode());
    for (std::size_t i = 0; i <= BoardStory::kMaxItems; ++i)
        host.form.session().sendItemToEveryone(*wire::decodeItem(item));
    QVERIFY(host.form.session().storyFull());
    QCOMPARE(host.status(), QString("Host Ready\n") + storyFullNote());
    // A clear starts the story again.
    QTest::mouseClick(host.c.imgClear, Qt::LeftButton);
    QVERIFY(!host.form.session().storyFull());
    QCOMPARE(host.status(), QString("Host Ready"));
}

void TstLatecomers::clientComesBackWhenTheHostRestarts() {
    auto host = std::make_unique<Player>(m_port, m_drawPort, "Hank");
    host->host();
    Player ann(m_port, m_drawPort, "Ann");
    ann.join();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }));
    QVERIFY(QTest::qWaitFor([&] { return host->roster().size() == 2; }));

    host.reset(); // gone without a word
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Reconnecting..."; }));
    QCOMPARE(ann.c.lblStatus->palette().color(QPalette::WindowText), bgr(0x00C0C000));
    QTest::qWait(2500); // a try or two fail meanwhile, quietly

    host = std::make_unique<Player>(m_port, m_drawPort, "Hank");
    host->host();
    QCOMPARE(host->status(), QString("Host Ready"));
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }, 10000));
    QVERIFY(QTest::qWaitFor([&] {
        return host->roster() == QStringList{"|Hank - Host||0", "|Ann|1|0"} &&
               ann.roster() == host->roster();
    }));
    QVERIFY2(ann.prompts.messages.isEmpty(), qPrintable(ann.prompts.lastText()));
}

void TstLatecomers::droppedClientGetsItsBoardBack() {
    Player host(m_port, m_drawPort, "Hank");
    host.host();
    Relay control, drawing;
    QVERIFY(control.start(m_port) && drawing.start(m_drawPort));
    Player ann(control.port(), drawing.port(), "Ann");
    ann.join();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }));
    QVERIFY(QTest::qWaitFor([&] { return drawing.connections() == 1; }));

    ann.board().toolReleased(Tool::Pen, Qt::LeftButton);
    QList<QPoint> points;
    for (int i = 0; i <= 30; ++i)
        points << QPoint(80 + i * 8, 200 + (i % 6) * 5);
    ann.stroke(points);
    QVERIFY(host.board().dropClass("AT", QPoint(150, 210)));
    QVERIFY(QTest::qWaitFor([&] { return differingPixels(host.picture(), ann.picture()) > 0; }));
    // Her log ends in a line said twice: a single repeat must not be taken
    // for the history she heard before.
    for (const char* line : {"Hank: smoke", "Hank: go", "Hank: go"})
        host.form.chat().SendChatLine(QString::fromLatin1(line));
    QVERIFY(QTest::qWaitFor([&] { return ann.form.chat().lines().size() == 3; }));

    // The network cuts Ann off; the host goes on.
    control.cut();
    drawing.cut();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Reconnecting..."; }));
    QVERIFY(QTest::qWaitFor([&] { return host.roster().size() == 1; }));
    QTest::mouseClick(&host.form.boardView(), Qt::RightButton, {}, QPoint(300, 300));
    host.form.chat().SendChatLine(QStringLiteral("Hank: where is Ann"));

    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return host.roster().size() == 2; }));
    QVERIFY2(
        QTest::qWaitFor([&] { return differingPixels(ann.picture(), host.picture()) == 0; }, 10000),
        qPrintable(QStringLiteral("%1 pixels differ")
                       .arg(differingPixels(ann.picture(), host.picture()))));
    // The chat she missed reaches her; what she had is not logged again,
    // also once the repeats are over.
    QVERIFY(QTest::qWaitFor([&] { return ann.form.chat().lines() == host.form.chat().lines(); },
                            10000));
    QTest::qWait(Chat::kRepeatPauseMs + 500);
    QCOMPARE(ann.form.chat().lines(), host.form.chat().lines());
    QCOMPARE(host.form.chat().lines().size(), 4);
}

// The drawing connection alone ends: the client would draw for nobody, so it
// comes back as after any drop. When the host stops, though, the end of the
// drawing connection is no drop.
void TstLatecomers::clientWithoutItsDrawingChannelComesBack() {
    Player host(m_port, m_drawPort, "Hank");
    host.host();
    Relay drawing;
    QVERIFY(drawing.start(m_drawPort));
    Player ann(m_port, drawing.port(), "Ann");
    ann.join();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }));
    QVERIFY(QTest::qWaitFor([&] { return drawing.connections() == 1; }));

    // Her own board draws every move of her stroke, the others what it sends.
    const QImage bare = host.picture();
    ann.board().toolReleased(Tool::Pen, Qt::LeftButton);
    QList<QPoint> points;
    for (int i = 0; i <= 30; ++i)
        points << QPoint(80 + i * 8, 200 + (i % 6) * 5);
    ann.stroke(points);
    QVERIFY(QTest::qWaitFor([&] { return differingPixels(host.picture(), bare) > 0; }));

    drawing.cut();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Reconnecting..."; }));
    QTest::mouseClick(&host.form.boardView(), Qt::RightButton, {}, QPoint(300, 300));
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }, 10000));
    QVERIFY(QTest::qWaitFor([&] { return drawing.connections() == 2; }));
    // Rebuilt by the welcome, her board is the host's again by the replay.
    QVERIFY(QTest::qWaitFor([&] { return differingPixels(ann.picture(), host.picture()) == 0; }));

    QTest::mouseClick(host.c.imgHostDisconnect, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Disconnected"; }));
    QTest::qWait(Session::kDrawingGoneGraceMs + 500);
    QCOMPARE(ann.status(), QString("Disconnected"));
}

void TstLatecomers::tryingStops_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Disconnect") << "disconnect";
    QTest::newRow("Connect elsewhere") << "connect";
    QTest::newRow("Host") << "host";
}

void TstLatecomers::tryingStops() {
    QFETCH(QString, how);
    auto host = std::make_unique<Player>(m_port, m_drawPort, "Hank");
    host->host();
    Player ann(m_port, freePort(), "Ann");
    ann.form.session().setDrawPort(m_drawPort);
    ann.form.session().reconnector().setTimes(100, 60'000);
    ann.join();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }));
    host.reset();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Reconnecting..."; }));

    const quint16 otherPort = freePort();
    const quint16 otherDrawPort = freePort();
    std::unique_ptr<Player> other;
    if (how == "disconnect") {
        QTest::mouseClick(ann.c.imgClientDisconnect, Qt::LeftButton);
        QCOMPARE(ann.status(), QString("Disconnected"));
    } else if (how == "connect") {
        other = std::make_unique<Player>(otherPort, otherDrawPort, "Olga");
        other->host();
        // While Ann reconnects her panel shows Disconnect where Connect
        // stands, as while she joins; the Connect action stops the trying.
        ann.form.session().setDrawPort(otherDrawPort);
        ann.c.txtPort->setText(QString::number(otherPort));
        ann.form.imgConnect_Click();
        QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }));
    } else {
        ann.form.session().setDrawPort(otherDrawPort);
        ann.host(otherPort);
        QCOMPARE(ann.status(), QString("Host Ready"));
    }
    const QString settled = ann.status();

    // The old host comes back; Ann stays where she is.
    host = std::make_unique<Player>(m_port, m_drawPort, "Hank");
    host->host();
    QTest::qWait(600);
    QCOMPARE(ann.status(), settled);
    QCOMPARE(host->form.session().controlSlots(), std::int16_t(0));
}

void TstLatecomers::hostSendsAPlayerAway() {
    Player host(m_port, m_drawPort, "Hank");
    host.host();
    Player ann(m_port, m_drawPort, "Ann"), bob(m_port, m_drawPort, "Bob");
    ann.join();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }));
    bob.join();
    QVERIFY(QTest::qWaitFor([&] { return bob.status() == "Connected"; }));
    const QStringList all{"|Hank - Host||0", "|Ann|1|0", "|Bob|2|0"};
    QVERIFY(QTest::qWaitFor([&] { return host.roster() == all && bob.roster() == all; }));
    QStringList annStates;
    connect(&ann.form.session(), &Session::stateChanged, this,
            [&](ConnectionState s) { annStates << statusText(s); });

    // The host asks first; No leaves Ann where she is.
    host.form.roster().setCurrentCell(1, RosterModel::kNameColumn);
    host.prompts.answers.push_back(Prompts::Answer::No);
    QTest::mouseClick(host.c.imgPlayerRemove, Qt::LeftButton);
    QCOMPARE(host.prompts.lastText(),
             QString("Remove Ann from the session?\r\n"
                     "Nobody can join from that address again until you stop hosting."));
    QTest::qWait(200);
    QCOMPARE(ann.status(), QString("Connected"));
    QCOMPARE(host.roster(), all);

    // Yes: Ann's session ends, she does not try to come back, her row goes.
    host.form.roster().setCurrentCell(1, RosterModel::kNameColumn);
    host.prompts.answers.push_back(Prompts::Answer::Yes);
    QTest::mouseClick(host.c.imgPlayerRemove, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Disconnected"; }));
    const QStringList rest{"|Hank - Host||0", "|Bob|2|0"};
    QVERIFY(QTest::qWaitFor([&] { return host.roster() == rest && bob.roster() == rest; }));
    QTest::qWait(2500);
    QCOMPARE(annStates, QStringList{"Disconnected"});
    QCOMPARE(bob.status(), QString("Connected"));

    // Her address is refused until the host stops.
    ann.join();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Disconnected"; }));
    QCOMPARE(host.form.session().controlSlots(), std::int16_t(2));
    QCOMPARE(host.roster(), rest);
    QTest::mouseClick(host.c.imgHostDisconnect, Qt::LeftButton);
    QTest::mouseClick(host.c.imgHostStart, Qt::LeftButton);
    ann.join();
    QVERIFY(QTest::qWaitFor([&] { return ann.status() == "Connected"; }));
}

QTEST_MAIN(TstLatecomers)
#include "tst_latecomers.moc"
