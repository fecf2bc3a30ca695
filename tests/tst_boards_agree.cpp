// Every board ends as the host's, whatever the timing: a host, our own
// client and a client of the classic protocol (which acts on each read as it
// comes and keeps nothing between reads), over loopback and over a link with
// a round trip of 80 ms. The host clears, zooms, stamps markers and draws
// while chat lines, a newcomer's history and other players' markers are on
// their way.
#include "classic_client.h"
#include "player.h"
#include "relay.h"
#include "wire_peer.h"

#include "board/board.h"
#include "board/tools.h"
#include "chat/chat.h"
#include "session/session.h"

#include <QTest>
#include <QTimer>
#include <memory>

using namespace kelvarn;
using namespace kelvarn::test;

namespace {

// Long enough for every board to settle over the slow link.
constexpr int kSettleMs = 20000;

// A host with our client Ann and the classic client Cleo, each joined through
// relays on both channels that stand for the network.
struct Table {
    quint16 controlPort = freePort();
    quint16 drawPort = freePort();
    Relay annControl, annDrawing, cleoControl, cleoDrawing;
    std::unique_ptr<Player> host;
    std::unique_ptr<Player> ann;
    ClassicClient cleo;

    explicit Table(int roundTripMs) {
        for (Relay* r : {&annControl, &cleoControl})
            r->start(controlPort);
        for (Relay* r : {&annDrawing, &cleoDrawing})
            r->start(drawPort);
        for (Relay* r : {&annControl, &annDrawing, &cleoControl, &cleoDrawing})
            r->setDelay(roundTripMs / 2);
        host = std::make_unique<Player>(controlPort, drawPort, QStringLiteral("Hank"));
        host->host();
    }
    bool joinAnn() {
        ann = std::make_unique<Player>(annControl.port(), annDrawing.port(), QStringLiteral("Ann"));
        ann->join();
        return QTest::qWaitFor([&] { return ann->status() == QLatin1String("Connected"); },
                               kSettleMs);
    }
    bool joinCleo() {
        cleo.join(cleoControl.port(), cleoDrawing.port(), QStringLiteral("Cleo"));
        return QTest::qWaitFor([&] { return cleo.isConnected(); }, kSettleMs);
    }
    // The clients have their drawing connections and nothing is on its way.
    bool settled() {
        const int clients = (ann ? 1 : 0) + (cleo.isConnected() ? 1 : 0);
        return QTest::qWaitFor([&] { return host->form.session().drawSlots() >= clients; },
                               kSettleMs) &&
               annControl.waitUntilQuiet(300, kSettleMs) &&
               cleoControl.waitUntilQuiet(300, kSettleMs);
    }
    // The host's stroke from `from`, `length` pixels to the right. The
    // others get every fifth move of it; along a straight line with a
    // multiple of five moves they draw the drawer's very pixels.
    void stroke(QPoint from, int length) {
        host->board().toolReleased(Tool::Pen, Qt::LeftButton);
        QList<QPoint> points;
        for (int x = 0; x <= length; x += 4)
            points << from + QPoint(x, 0);
        host->stroke(points);
    }
    void marker(QPoint at) {
        host->board().toolReleased(Tool::Attack, Qt::LeftButton);
        host->board().release(Qt::RightButton, Qt::NoModifier, at);
    }
    void chat(int lines) {
        for (int i = 0; i < lines; ++i)
            host->form.chat().SendChatLine(QStringLiteral("Hank: line %1").arg(i));
    }
    // Every board shows what the host's shows, and the classic client lost
    // nothing. Empty when so, else what differs.
    QString disagreement() {
        const QImage want = host->picture();
        QString out;
        if (QTest::qWaitFor(
                [&] {
                    return (!ann || ann->picture() == want) && cleo.picture() == want &&
                           host->picture() == want;
                },
                kSettleMs) &&
            cleo.lost.isEmpty())
            return out;
        if (ann && ann->picture() != want)
            out += QStringLiteral("Ann's board differs in %1 pixels; ")
                       .arg(differingPixels(ann->picture(), want));
        if (cleo.picture() != want)
            out += QStringLiteral("Cleo's board differs in %1 pixels; ")
                       .arg(differingPixels(cleo.picture(), want));
        if (!cleo.lost.isEmpty())
            out += QStringLiteral("Cleo lost: ") + QString::fromLatin1(cleo.lost.join(" | "));
        return out;
    }
    // What Cleo read and showed, for a failure's message.
    QString cleoSaw() const {
        return QStringLiteral("reads: ") +
               QString::fromLatin1(cleo.peer().control.reads().join(" | ")) +
               QStringLiteral("; chat: ") + cleo.chat.join(QStringLiteral(" | "));
    }
};

} // namespace

class TstBoardsAgree : public QObject {
    Q_OBJECT
  private slots:
    void everyBoardEndsAsTheHosts_data();
    void everyBoardEndsAsTheHosts();
    void stopReachesEveryoneWhileHistoryIsPaced_data();
    void stopReachesEveryoneWhileHistoryIsPaced();
};

void TstBoardsAgree::everyBoardEndsAsTheHosts_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("roundTripMs");
    for (const char* scenario :
         {"newcomers behind 100 lines while the host clears and draws",
          "chat, then a marker, then a stroke over it", "a zoom with a stroke right behind",
          "a chat line in two pieces 250 ms apart",
          "a newcomer while another player places 50 markers a second"})
        for (int rtt : {0, 80})
            QTest::addRow("%s, %d ms", scenario, rtt) << QString::fromLatin1(scenario) << rtt;
}

void TstBoardsAgree::everyBoardEndsAsTheHosts() {
    QFETCH(QString, scenario);
    QFETCH(int, roundTripMs);
    Table t(roundTripMs);

    if (scenario.startsWith(QLatin1String("newcomers behind"))) {
        t.chat(100);
        t.stroke({100, 100}, 200);
        QVERIFY(t.joinAnn());
        QVERIFY(t.joinCleo());
        // At once, while their histories are on their way.
        QTest::mouseClick(t.host->c.imgClear, Qt::LeftButton);
        t.stroke({100, 200}, 200);
        t.marker({150, 200});
    } else if (scenario.startsWith(QLatin1String("chat, then"))) {
        QVERIFY(t.joinAnn() && t.joinCleo() && t.settled());
        t.chat(10);
        t.marker({300, 300});
        t.stroke({280, 300}, 40);
    } else if (scenario.startsWith(QLatin1String("a zoom"))) {
        QVERIFY(t.joinAnn() && t.joinCleo() && t.settled());
        t.stroke({100, 100}, 100);
        t.host->board().zoomTo(QStringLiteral("2x"));
        t.stroke({200, 400}, 200);
    } else if (scenario.startsWith(QLatin1String("a chat line"))) {
        QVERIFY(t.joinAnn() && t.joinCleo() && t.settled());
        t.stroke({100, 100}, 100);
        QVERIFY(t.settled());
        WirePeer raw;
        QVERIFY(raw.connectTo(t.controlPort) && raw.waitFor("S:Connected++"));
        raw.send("N:Raw");
        // A pause after a packet without end mark, as every sender makes.
        QTest::qWait(100);
        QVERIFY(t.settled());
        // The rest begins with a letter that names a kind of its own.
        raw.send("C:Raw: meet at the ");
        QTest::qWait(250);
        raw.send("Opera");
        QVERIFY2(QTest::qWaitFor(
                     [&] { return t.cleo.chat.contains(QStringLiteral("Raw: meet at the ")); },
                     kSettleMs),
                 qPrintable(t.cleoSaw()));
        QVERIFY2(QTest::qWaitFor([&] { return t.cleo.chat.contains(QStringLiteral("Opera")); },
                                 kSettleMs),
                 qPrintable(t.cleoSaw()));
        QVERIFY(QTest::qWaitFor(
            [&] { return t.ann->form.chat().log().contains(QStringLiteral("Opera")); }, kSettleMs));
    } else {
        QVERIFY(t.joinAnn() && t.settled());
        int placed = 0;
        QTimer markers;
        QObject::connect(&markers, &QTimer::timeout, [&] {
            t.ann->board().toolReleased(Tool::Defend, Qt::LeftButton);
            t.ann->board().release(Qt::RightButton, Qt::NoModifier, {40 + (placed % 30) * 20, 500});
            ++placed;
        });
        markers.start(20);
        QTest::qWait(400);
        QVERIFY(t.joinCleo());
        QTest::qWait(600);
        markers.stop();
    }
    const QString disagreement = t.disagreement();
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
}

void TstBoardsAgree::stopReachesEveryoneWhileHistoryIsPaced_data() {
    QTest::addColumn<int>("roundTripMs");
    QTest::newRow("loopback") << 0;
    QTest::newRow("80 ms round trip") << 80;
}

// The host stops while a newcomer's history of 100 lines is still being
// paced out: both hear the end of the session at once, and ours does not
// take it for a lost connection.
void TstBoardsAgree::stopReachesEveryoneWhileHistoryIsPaced() {
    QFETCH(int, roundTripMs);
    Table t(roundTripMs);
    t.chat(100);
    QVERIFY(t.joinAnn());
    QVERIFY(t.joinCleo());
    QTest::qWait(200);
    QVERIFY(t.cleo.chat.size() < 100);
    QTest::mouseClick(t.host->c.imgHostDisconnect, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return t.cleo.heardGoodbye(); }, 1000));
    QVERIFY(
        QTest::qWaitFor([&] { return t.ann->status() == QLatin1String("Disconnected"); }, 1000));
}

QTEST_MAIN(TstBoardsAgree)
#include "tst_boards_agree.moc"
