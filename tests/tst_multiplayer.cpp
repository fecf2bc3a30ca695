// A host and two clients as three main windows in one process, over loopback:
// what one participant does must look the same on every board, roster and
// chat log.
#include "player.h"
#include "raw_peer.h"

#include "board/board.h"
#include "board/board_view.h"
#include "board/tools.h"
#include "chat/chat.h"
#include "maps/map_selection.h"
#include "roster/roster.h"
#include "roster/roster_model.h"
#include "shell/frmKelvarn.h"
#include "widgets/widgets.h"
#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace kelvarn;
using namespace kelvarn::test;

class TstMultiplayer : public QObject {
    Q_OBJECT

    quint16 m_port = 0;
    quint16 m_drawPort = 0;
    std::unique_ptr<Player> host, ann, bob;

    void join(Player& p) {
        p.join();
        QVERIFY(QTest::qWaitFor([&] { return p.c.lblStatus->text() == "Connected"; }));
    }
    bool boardsAgree() {
        return QTest::qWaitFor(
            [&] { return host->picture() == ann->picture() && host->picture() == bob->picture(); });
    }
    bool rostersAgree(int rows) {
        return QTest::qWaitFor([&] {
            return host->roster().size() == rows && ann->roster() == host->roster() &&
                   bob->roster() == host->roster();
        });
    }

  private slots:
    void init() {
        m_port = freePort();
        m_drawPort = freePort();
        host = std::make_unique<Player>(m_port, m_drawPort, "Hank");
        ann = std::make_unique<Player>(m_port, m_drawPort, "Ann");
        bob = std::make_unique<Player>(m_port, m_drawPort, "Bob");
        host->host();
        QCOMPARE(host->c.lblStatus->text(), QString("Host Ready"));
        // The host adds a bot before anybody joins.
        host->prompts.inputs.push_back(QStringLiteral("Sam"));
        QTest::mouseClick(host->c.imgPlayerAdd, Qt::LeftButton);
        join(*ann);
        join(*bob);
    }
    void cleanup() {
        bob.reset();
        ann.reset();
        host.reset();
    }

    void rosterFollowsJoinsEditsAndLeaves();
    void strokesMarkersAndIconsLookTheSameEverywhere();
    void zoomMapAndClearReachEverybody();
    void chatGoesThroughTheHost();
    void packetsWithoutEndMarkArriveWhole();
    void leavingDrawerReleasesEveryBoard();
};

void TstMultiplayer::rosterFollowsJoinsEditsAndLeaves() {
    QVERIFY(rostersAgree(4));
    QCOMPARE(host->roster(), (QStringList{"|Hank - Host||0", "|Sam||0", "|Ann|1|0", "|Bob|2|0"}));

    // The host gives Ann a class and Bob a colour.
    host->form.roster().dropClass(2, "MG");
    host->prompts.colors.push_back(0x000000FF);
    host->form.roster().cellMouseUp(3, RosterModel::kNameColumn, Qt::RightButton);
    QVERIFY(rostersAgree(4));
    QCOMPARE(bob->roster().at(2), QString("MG|Ann|1|0"));
    QCOMPARE(bob->roster().at(3), QString("|Bob|2|255"));

    // Ann leaves: exactly her row goes, everywhere.
    QTest::mouseClick(ann->c.imgClientDisconnect, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return host->roster().size() == 3; }));
    QVERIFY(QTest::qWaitFor([&] { return bob->roster() == host->roster(); }));
    QCOMPARE(host->roster(), (QStringList{"|Hank - Host||0", "|Sam||0", "|Bob|2|255"}));

    // Bob's connection drops without a word: his row goes too.
    bob.reset();
    QVERIFY(QTest::qWaitFor([&] { return host->roster().size() == 2; }));
}

void TstMultiplayer::strokesMarkersAndIconsLookTheSameEverywhere() {
    const QImage clean = host->picture();
    QVERIFY(boardsAgree());
    ann->board().toolReleased(Tool::Pen, Qt::LeftButton);
    QList<QPoint> points;
    for (int i = 0; i <= 40; ++i)
        points << QPoint(50 + i * 5, 80 + (i % 7) * 3);
    ann->stroke(points);
    // The drawer's own board has every move; the others join every fifth, so
    // they agree with each other pixel for pixel.
    QVERIFY(QTest::qWaitFor([&] { return host->picture() == bob->picture(); }));
    QVERIFY(host->picture() != clean);
    QCOMPARE(QColor(host->picture().pixel(50, 80)), QColor(0, 255, 0));
    QVERIFY(QTest::qWaitFor(
        [&] { return !host->board().blnBoardLocked() && !bob->board().blnBoardLocked(); }));

    // Bob erases across the stroke, then stamps a marker with the right button.
    bob->board().toolReleased(Tool::Eraser, Qt::LeftButton);
    bob->stroke({QPoint(60, 80), QPoint(70, 82), QPoint(80, 84), QPoint(90, 86), QPoint(100, 88),
                 QPoint(110, 90)});
    // Where the eraser was pressed, every board shows the clean map again.
    const QRect erased(50, 70, 20, 20);
    QVERIFY(QTest::qWaitFor([&] {
        return host->picture().copy(erased) == clean.copy(erased) &&
               ann->picture().copy(erased) == clean.copy(erased);
    }));

    // Markers and class icons are the same on every board, the placer's too.
    const QImage before = host->picture();
    QTest::mouseClick(&bob->form.boardView(), Qt::RightButton, {}, QPoint(300, 300));
    QVERIFY(host->board().dropClass("SNP", QPoint(100, 50)));
    QVERIFY(QTest::qWaitFor([&] { return ann->picture() != before && bob->picture() != before; }));
    const auto sameSquare = [&](Player& a, Player& b, QRect r) {
        return a.picture().copy(r) == b.picture().copy(r);
    };
    QVERIFY(QTest::qWaitFor([&] {
        return sameSquare(*bob, *host, QRect(291, 291, 18, 18)) &&
               sameSquare(*bob, *ann, QRect(291, 291, 18, 18)) &&
               sameSquare(*host, *ann, QRect(90, 40, 20, 20)) &&
               sameSquare(*host, *bob, QRect(90, 40, 20, 20));
    }));
    QVERIFY(host->picture() != clean);
}

void TstMultiplayer::zoomMapAndClearReachEverybody() {
    ann->board().toolReleased(Tool::Pen, Qt::LeftButton);
    ann->stroke({QPoint(10, 10), QPoint(20, 20), QPoint(30, 30), QPoint(40, 40), QPoint(50, 50),
                 QPoint(60, 60)});
    QVERIFY(QTest::qWaitFor([&] { return host->picture() == bob->picture(); }));

    host->c.cboZoom->setCurrentText("2x");
    host->board().zoomTo("2x");
    QVERIFY(QTest::qWaitFor([&] { return bob->picture().width() == 1328; }));
    QVERIFY(boardsAgree());
    QCOMPARE(ann->c.cboZoom->currentText(), QString("2x"));
    QCOMPARE(ann->picture(), ann->board().picZoom().image());

    // Ann's release of the lock may reach Bob after the zoom.
    QVERIFY(QTest::qWaitFor([&] { return !bob->board().blnBoardLocked(); }));
    bob->board().toolReleased(Tool::Pen, Qt::LeftButton);
    bob->stroke({QPoint(500, 500), QPoint(510, 520), QPoint(520, 540), QPoint(530, 560),
                 QPoint(540, 580), QPoint(550, 600)});
    QVERIFY(QTest::qWaitFor([&] {
        return host->picture() != host->board().picZoom().image() &&
               host->picture() == ann->picture();
    }));
    QTest::mouseClick(host->c.imgClear, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ann->picture() == ann->board().picZoom().image(); }));
    QVERIFY(boardsAgree());

    host->form.cboMap_Click("Orel");
    QVERIFY(QTest::qWaitFor([&] { return bob->form.maps().mapText() == "Orel"; }));
    QVERIFY(boardsAgree());
    QCOMPARE(ann->c.cboZoom->currentText(), QString("1x"));
    QCOMPARE(ann->picture().width(), 664);
}

void TstMultiplayer::chatGoesThroughTheHost() {
    ann->form.chat().SendChatLine("Ann: hi");
    QVERIFY(QTest::qWaitFor([&] { return bob->form.chat().log().contains("Ann: hi"); }));
    QVERIFY(QTest::qWaitFor([&] { return ann->form.chat().log().contains("Ann: hi"); }));
    QCOMPARE(ann->form.chat().log().count("Ann: hi"), 1);
    QCOMPARE(host->form.chat().log().count("Ann: hi"), 1);
    QVERIFY(bob->form.chat().alert());
}

// Chat lines, zooms and names carry no end mark: the receiver ends them at a
// pause. Said at the same moment, or cut by the network with a pause in the
// middle, they still arrive whole, once, everywhere.
void TstMultiplayer::packetsWithoutEndMarkArriveWhole() {
    RawPeer raw;
    QVERIFY(raw.join(m_port, m_drawPort, "Raw"));
    QVERIFY(raw.control.waitFor("Raw"));
    QTest::qWait(100);
    raw.control.take();
    raw.control.watchHostWrites(host->session().control());

    // Two lines at once, a zoom and at once a press on the board.
    host->form.chat().SendChatLine("Hank: one");
    host->form.chat().SendChatLine("Hank: two");
    host->board().toolReleased(Tool::Pen, Qt::LeftButton);
    host->c.cboZoom->setCurrentText("2x");
    host->board().zoomTo("2x");
    QTest::mousePress(&host->form.boardView(), Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(raw.control.waitFor("B:True++"));
    // Chat gives way to the zoom and the lock.
    QVERIFY(raw.control.waitFor("C:Hank: two"));
    // Each is a write of its own, and nothing follows a packet without end
    // mark before the receiver's idle rule has ended it.
    const QByteArrayList reads = raw.control.readsAsWritten();
    const QList<WirePeer::HostWrite>& writes = raw.control.hostWrites;
    for (const char* whole : {"C:Hank: one", "C:Hank: two", "Z:2"})
        QVERIFY2(reads.contains(whole), qPrintable(reads.join('|')));
    for (qsizetype i = 0; i + 1 < reads.size(); ++i)
        if (wire::isUnterminatedKind(reads[i][0]))
            QVERIFY2(writes[i + 1].at - writes[i].at >= wire::Framer::kIdleFlushMs,
                     qPrintable(reads[i]));
    QVERIFY(QTest::qWaitFor([&] { return ann->board().blnBoardLocked(); }));
    QCOMPARE(ann->picture().width(), 1328);
    QTest::mouseRelease(&host->form.boardView(), Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(QTest::qWaitFor([&] { return !ann->board().blnBoardLocked(); }));

    // A peer's long line whose second segment comes a quarter second late:
    // the host, which reads the two as one, logs it whole; the others get
    // the rest as a line of its own, which every reader takes as a line.
    const QString line = "Raw: " + QString(3000, 'x');
    const QByteArray packet = "C:" + line.toLatin1();
    raw.control.send(packet.left(1448));
    QTest::qWait(250);
    raw.control.send(packet.mid(1448));
    QVERIFY(QTest::qWaitFor([&] { return host->form.chat().lines().contains(line); }));
    QCOMPARE(host->form.chat().lines().size(), 3);
    for (Player* p : {ann.get(), bob.get()}) {
        QVERIFY(QTest::qWaitFor([&] { return p->form.chat().lines().size() == 4; }));
        QCOMPARE(p->form.chat().lines().mid(2).join(QString()), line);
    }
    const QByteArray rest = "C:" + packet.mid(1448);
    QVERIFY(raw.control.waitFor(rest));
    const QList<QByteArray> lines = raw.control.readsByPause(wire::Framer::kIdleFlushMs / 2);
    QVERIFY2(lines.endsWith(rest), qPrintable(lines.last().left(40)));
}

void TstMultiplayer::leavingDrawerReleasesEveryBoard() {
    ann->board().toolReleased(Tool::Pen, Qt::LeftButton);
    QWidget* view = &ann->form.boardView();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY(QTest::qWaitFor([&] { return bob->board().blnBoardLocked(); }));
    QVERIFY(host->board().blnBoardLocked());
    // Ann closes her window in the middle of the stroke.
    ann->form.close();
    QVERIFY(QTest::qWaitFor([&] { return !bob->board().blnBoardLocked(); }));
    QVERIFY(!host->board().blnBoardLocked());
    QCOMPARE(bob->form.board().borderColour(), kBorderUnlocked);

    // The same when a drawer's connection just drops.
    bob->board().toolReleased(Tool::Pen, Qt::LeftButton);
    QTest::mousePress(&bob->form.boardView(), Qt::LeftButton, {}, QPoint(60, 60));
    QVERIFY(QTest::qWaitFor([&] { return host->board().blnBoardLocked(); }));
    bob.reset();
    QVERIFY(QTest::qWaitFor([&] { return !host->board().blnBoardLocked(); }));
}

QTEST_MAIN(TstMultiplayer)
#include "tst_multiplayer.moc"
