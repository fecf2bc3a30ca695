#include "board_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace kelvarn;
using kelvarn::test::BoardFixture;
using kelvarn::test::receive;
using namespace kelvarn::pointer;

namespace {
// Hands each participant's lock traffic on, the way the host's session does:
// a client's control sends reach the host's lock receiver on that client's
// slot, and the host's announcements reach every client.
struct ThreeBoards {
    BoardFixture host{Role::Host};
    BoardFixture a{Role::Client};
    BoardFixture b{Role::Client};
    QByteArrayList announcements; // everything the host announced so far

    void deliver() {
        for (bool again = true; again;) {
            again = false;
            int slot = 1;
            for (BoardFixture* client : {&a, &b}) {
                const QByteArrayList sent = client->link.toAllControl;
                client->link.toAllControl.clear();
                for (const QByteArray& p : sent) {
                    receive(*host.board, p, slot);
                    again = true;
                }
                ++slot;
            }
            const QByteArrayList announced = host.link.toPeers;
            host.link.toPeers.clear();
            announcements += announced;
            for (const QByteArray& p : announced) {
                receive(*a.board, p, 0);
                receive(*b.board, p, 0);
            }
        }
    }
};
} // namespace

class TstBoardLock : public QObject {
    Q_OBJECT
  private slots:
    void hostAloneIsYellowForTheStroke();
    void outsideASessionNothingChanges();
    void clientBorderWaitsForTheEcho();
    void lockAndUnlockInOneRead();
    void leavingDrawerReleasesEveryBoard_data();
    void leavingDrawerReleasesEveryBoard();
    void peerLeftReleasesOnlyItsOwnLock();
    void overtakenStrokeStaysOver();
    void markersAndIconsIgnoreTheLock();
};

void TstBoardLock::hostAloneIsYellowForTheStroke() {
    BoardFixture f(Role::Host);
    QSignalSpy border(f.board.get(), &Board::lockChanged);
    f.board->picMap_MouseDown(kLeft, 0, QPoint(5, 5));
    QVERIFY(f.board->borderLocked());
    QCOMPARE(f.board->borderColour(), 0x0000FFFFu);
    QVERIFY(f.board->isDrawing());
    f.board->picMap_MouseMove(kLeft, 0, QPoint(9, 5));
    f.board->picMap_MouseUp(kLeft, 0, QPoint(9, 5));
    QCOMPARE(f.board->borderColour(), 0x00000000u);
    QVERIFY(!f.board->blnBoardLocked());
    QVERIFY(!f.board->isDrawing());
    QCOMPARE(border.size(), 2);
    // Announcements go to the peers (none here); nothing asks anybody for it.
    QCOMPARE(f.link.toPeers, (QByteArrayList{"B:True++", "B:False++"}));
    QVERIFY(f.link.toAllControl.isEmpty());
}

void TstBoardLock::outsideASessionNothingChanges() {
    BoardFixture f{Role::None};
    QSignalSpy border(f.board.get(), &Board::lockChanged);
    f.board->picMap_MouseDown(kLeft, 0, QPoint(5, 5));
    QVERIFY(f.board->isDrawing());
    f.board->picMap_MouseUp(kLeft, 0, QPoint(5, 5));
    QCOMPARE(border.size(), 0);
    QVERIFY(!f.board->borderLocked());
    QVERIFY(f.link.toPeers.isEmpty());
    QVERIFY(f.link.toAllControl.isEmpty());
}

void TstBoardLock::clientBorderWaitsForTheEcho() {
    BoardFixture f(Role::Client);
    f.board->selectTool(Tool::Pen);
    f.board->picMap_MouseDown(kLeft, 0, QPoint(5, 5));
    QCOMPARE(f.link.toAllControl, QByteArrayList{"B:True++"});
    QVERIFY(f.board->blnBoardLocked());
    QVERIFY(!f.board->borderLocked()); // not yet: the host has not answered
    receive(*f.board, "B:True++", 0);
    QVERIFY(f.board->borderLocked());
    // Its own lock does not stop it drawing.
    f.board->picMap_MouseMove(kLeft, 0, QPoint(8, 5));
    QCOMPARE(f.at(7, 5), 0x0000FF00u);
    f.board->picMap_MouseUp(kLeft, 0, QPoint(8, 5));
    QCOMPARE(f.link.toAllControl, (QByteArrayList{"B:True++", "B:False++"}));
    QVERIFY(f.board->borderLocked());
    receive(*f.board, "B:False++", 0);
    QVERIFY(!f.board->borderLocked());
    QVERIFY(f.link.toPeers.isEmpty()); // a client announces nothing
}

void TstBoardLock::lockAndUnlockInOneRead() {
    BoardFixture f(Role::Client);
    QSignalSpy border(f.board.get(), &Board::lockChanged);
    receive(*f.board, "B:True++B:False++", 0);
    QCOMPARE(border.size(), 2);
    QCOMPARE(border[0][0].toBool(), true);
    QCOMPARE(border[1][0].toBool(), false);
    QVERIFY(!f.board->blnBoardLocked());
    // An unexpected value, or no terminator at all, changes nothing.
    receive(*f.board, "B:Maybe++", 0);
    receive(*f.board, "B:True", 0);
    QCOMPARE(border.size(), 2);
    QVERIFY(!f.board->blnBoardLocked());
}

void TstBoardLock::leavingDrawerReleasesEveryBoard_data() {
    QTest::addColumn<bool>("saysGoodbye");
    QTest::newRow("leaves with a word") << true;
    QTest::newRow("connection drops") << false;
}

void TstBoardLock::leavingDrawerReleasesEveryBoard() {
    QFETCH(bool, saysGoodbye);
    ThreeBoards s;
    s.a.board->picMap_MouseDown(kLeft, 0, QPoint(5, 5));
    s.deliver();
    QVERIFY(s.host.board->borderLocked());
    QVERIFY(s.a.board->borderLocked());
    QVERIFY(s.b.board->borderLocked());
    // A press on the other client does nothing now.
    s.b.board->picMap_MouseDown(kLeft, 0, QPoint(20, 20));
    QVERIFY(s.b.link.toAllControl.isEmpty());

    // A leaves in the middle of its stroke.
    QVERIFY(s.a.board->isDrawing());
    if (saysGoodbye) {
        s.a.link.toAllControl << "B:False++"; // what its session sends before "D:Disconnect"
        s.deliver();
    }
    s.host.board->peerLeft(1);
    s.deliver();
    QVERIFY(!s.host.board->blnBoardLocked());
    QVERIFY(!s.host.board->borderLocked());
    QVERIFY(!s.b.board->blnBoardLocked());
    QVERIFY(!s.b.board->borderLocked());
    QCOMPARE(s.announcements, (QByteArrayList{"B:True++", "B:False++"}));
    s.b.board->picMap_MouseDown(kLeft, 0, QPoint(20, 20));
    QCOMPARE(s.b.link.toAllControl, QByteArrayList{"B:True++"});
}

void TstBoardLock::peerLeftReleasesOnlyItsOwnLock() {
    BoardFixture f(Role::Host);
    receive(*f.board, "B:True++", 2);
    f.link.clear();
    f.board->peerLeft(3); // somebody else leaves
    f.board->peerLeft(0);
    QVERIFY(f.board->blnBoardLocked());
    QVERIFY(f.link.toPeers.isEmpty());
    f.board->peerLeft(2);
    QVERIFY(!f.board->blnBoardLocked());
    QCOMPARE(f.link.toPeers, QByteArrayList{"B:False++"});

    // The host's own stroke is not released by a leaving peer.
    f.link.clear();
    f.board->picMap_MouseDown(kLeft, 0, QPoint(5, 5));
    f.board->peerLeft(2);
    QVERIFY(f.board->isDrawing());
    QCOMPARE(f.link.toPeers, QByteArrayList{"B:True++"});

    // A client has no peers to lose.
    BoardFixture c(Role::Client);
    receive(*c.board, "B:True++", 0);
    c.board->peerLeft(0);
    c.board->peerLeft(1);
    QVERIFY(c.board->blnBoardLocked());
}

void TstBoardLock::overtakenStrokeStaysOver() {
    // Two press at once: the other's release arrives first and unlocks this
    // board in the middle of its stroke; under the next lock its pointer must
    // neither draw nor release anybody.
    BoardFixture f(Role::Client);
    f.board->picMap_MouseDown(kLeft, 0, QPoint(5, 5));
    receive(*f.board, "B:True++", 0);
    receive(*f.board, "B:False++", 0);
    QVERIFY(!f.board->isDrawing());
    receive(*f.board, "B:True++", 0); // a third participant draws
    f.link.clear();
    const QImage before = f.board->picMap().image();
    for (int i = 1; i <= 5; ++i)
        f.board->picMap_MouseMove(kLeft, 0, QPoint(5 + i, 5));
    f.board->picMap_MouseUp(kLeft, 0, QPoint(10, 5));
    QCOMPARE(f.board->picMap().image(), before);
    QVERIFY(f.link.toAllPeers.isEmpty());
    QVERIFY(f.link.toAllControl.isEmpty());
    QVERIFY(f.board->blnBoardLocked());
}

void TstBoardLock::markersAndIconsIgnoreTheLock() {
    BoardFixture f(Role::Client);
    receive(*f.board, "B:True++", 0);
    f.board->picMap_MouseUp(kRight, 0, QPoint(20, 20));
    QVERIFY(f.board->dropClass(QStringLiteral("MG"), QPoint(40, 30)));
    QCOMPARE(f.link.toAllPeers, (QByteArrayList{"I,65535,990:20,20++", "G,MG:40,30++"}));
    QVERIFY(!f.cleanOutside(QRect()));
}

QTEST_MAIN(TstBoardLock)
#include "tst_board_lock.moc"
