#include "board_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace kelvarn;
using kelvarn::test::BoardFixture;
using kelvarn::test::receive;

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
                const QByteArrayList sent = client->link.toHost;
                client->link.toHost.clear();
                for (const QByteArray& p : sent) {
                    receive(*host.board, p, slot);
                    again = true;
                }
                ++slot;
            }
            const QByteArrayList announced = host.link.announced;
            host.link.announced.clear();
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
    void clientBetweenAnnouncements_data();
    void clientBetweenAnnouncements();
    void interleavings_data();
    void interleavings();
    void markersAndIconsIgnoreTheLock();
};

void TstBoardLock::hostAloneIsYellowForTheStroke() {
    BoardFixture f(Role::Host);
    QSignalSpy border(f.board.get(), &Board::lockChanged);
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(f.board->borderLocked());
    QCOMPARE(f.board->borderColour(), 0x0000FFFFu);
    QVERIFY(f.board->isDrawing());
    f.board->drag(Qt::LeftButton, Qt::NoModifier, QPoint(9, 5));
    f.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(9, 5));
    QCOMPARE(f.board->borderColour(), 0x00000000u);
    QVERIFY(!f.board->blnBoardLocked());
    QVERIFY(!f.board->isDrawing());
    QCOMPARE(border.size(), 2);
    // Announcements go to the peers (none here); nothing asks anybody for it.
    QCOMPARE(f.link.announced, (QByteArrayList{"B:True++", "B:False++"}));
    QVERIFY(f.link.toHost.isEmpty());
}

void TstBoardLock::outsideASessionNothingChanges() {
    BoardFixture f{Role::None};
    QSignalSpy border(f.board.get(), &Board::lockChanged);
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(f.board->isDrawing());
    f.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(border.size(), 0);
    QVERIFY(!f.board->borderLocked());
    QVERIFY(f.link.announced.isEmpty());
    QVERIFY(f.link.toHost.isEmpty());
}

void TstBoardLock::clientBorderWaitsForTheEcho() {
    BoardFixture f(Role::Client);
    f.board->selectTool(Tool::Pen);
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(f.link.toHost, QByteArrayList{"B:True++"});
    QVERIFY(f.board->blnBoardLocked());
    QVERIFY(!f.board->borderLocked()); // not yet: the host has not answered
    receive(*f.board, "B:True++", 0);
    QVERIFY(f.board->borderLocked());
    // Its own lock does not stop it drawing.
    f.board->drag(Qt::LeftButton, Qt::NoModifier, QPoint(8, 5));
    QCOMPARE(f.at(7, 5), 0x0000FF00u);
    f.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(8, 5));
    QCOMPARE(f.link.toHost, (QByteArrayList{"B:True++", "B:False++"}));
    QVERIFY(f.board->borderLocked());
    receive(*f.board, "B:False++", 0);
    QVERIFY(!f.board->borderLocked());
    QVERIFY(f.link.announced.isEmpty()); // a client announces nothing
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
    s.a.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    s.deliver();
    QVERIFY(s.host.board->borderLocked());
    QVERIFY(s.a.board->borderLocked());
    QVERIFY(s.b.board->borderLocked());
    // A press on the other client does nothing now.
    s.b.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(s.b.link.toHost.isEmpty());

    // A leaves in the middle of its stroke.
    QVERIFY(s.a.board->isDrawing());
    if (saysGoodbye) {
        s.a.link.toHost << "B:False++"; // what its session sends before "D:Disconnect"
        s.deliver();
    }
    s.host.board->peerLeft(1);
    s.deliver();
    QVERIFY(!s.host.board->blnBoardLocked());
    QVERIFY(!s.host.board->borderLocked());
    QVERIFY(!s.b.board->blnBoardLocked());
    QVERIFY(!s.b.board->borderLocked());
    QCOMPARE(s.announcements, (QByteArrayList{"B:True++", "B:False++"}));
    s.b.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(s.b.link.toHost, QByteArrayList{"B:True++"});
}

void TstBoardLock::peerLeftReleasesOnlyItsOwnLock() {
    BoardFixture f(Role::Host);
    receive(*f.board, "B:True++", 2);
    f.link.clear();
    f.board->peerLeft(3); // somebody else leaves
    f.board->peerLeft(0);
    QVERIFY(f.board->blnBoardLocked());
    QVERIFY(f.link.announced.isEmpty());
    f.board->peerLeft(2);
    QVERIFY(!f.board->blnBoardLocked());
    QCOMPARE(f.link.announced, QByteArrayList{"B:False++"});

    // The host's own stroke is not released by a leaving peer.
    f.link.clear();
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    f.board->peerLeft(2);
    QVERIFY(f.board->isDrawing());
    QCOMPARE(f.link.announced, QByteArrayList{"B:True++"});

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
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    receive(*f.board, "B:True++", 0);
    receive(*f.board, "B:False++", 0);
    QVERIFY(!f.board->isDrawing());
    receive(*f.board, "B:True++", 0); // a third participant draws
    f.link.clear();
    const QImage before = f.board->picMap().image();
    for (int i = 1; i <= 5; ++i)
        f.board->drag(Qt::LeftButton, Qt::NoModifier, QPoint(5 + i, 5));
    f.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    QCOMPARE(f.board->picMap().image(), before);
    QVERIFY(f.link.items.isEmpty());
    // Its own request is answered; the host frees nobody for it, since the
    // lock is not this participant's (see interleavings).
    QCOMPARE(f.link.toHost, QByteArrayList{"B:False++"});
    QVERIFY(f.board->blnBoardLocked());
}

// Steps on one client, separated by blanks: "+" and "-" press and release the
// left button; "T" and "F" the host announces the lock taken and released.
// Its own release travels to the host while the pointer goes on: a stroke
// begun meanwhile draws under the yellow border, and when the release of the
// first stroke comes back and ends it, the second's release is still owed.
void TstBoardLock::clientBetweenAnnouncements_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("yellow");
    QTest::addColumn<bool>("drawing");
    QTest::addColumn<bool>("refusesPresses");
    QTest::addColumn<QByteArrayList>("toHost");
    const QByteArray t = "B:True++", f = "B:False++";
    QTest::newRow("the next stroke while the release travels")
        << "+ T - +" << true << true << true << QByteArrayList{t, f, t};
    QTest::newRow("the first release ends it, its own release still goes")
        << "+ T - + F -" << false << false << false << QByteArrayList{t, f, t, f};
}

void TstBoardLock::clientBetweenAnnouncements() {
    QFETCH(QString, steps);
    QFETCH(bool, yellow);
    QFETCH(bool, drawing);
    QFETCH(bool, refusesPresses);
    QFETCH(QByteArrayList, toHost);
    BoardFixture f(Role::Client);
    QSignalSpy border(f.board.get(), &Board::lockChanged);
    for (const QString& step : steps.split(' ')) {
        if (step == "+")
            f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else if (step == "-")
            f.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else
            receive(*f.board, step == "T" ? "B:True++" : "B:False++", 0);
    }
    QCOMPARE(f.board->borderLocked(), yellow);
    // The window follows the signal: its last word agrees with the board.
    QCOMPARE(!border.isEmpty() && border.last()[0].toBool(), yellow);
    QCOMPARE(f.board->isDrawing(), drawing);
    QCOMPARE(f.board->blnBoardLocked(), refusesPresses);
    QCOMPARE(f.link.toHost, toHost);
}

namespace {
// The host and two clients with every message held on its way until a step
// lets it through, one at a time, in the order sent.
struct HeldBoards {
    BoardFixture host{Role::Host};
    BoardFixture a{Role::Client};
    BoardFixture b{Role::Client};
    QByteArrayList toHost[2], fromHost[2]; // per client
    bool gone[2] = {false, false};

    BoardFixture& client(int i) { return i == 0 ? a : b; }
    // Moves what each participant sent into the queues.
    void collect() {
        for (int i = 0; i < 2; ++i) {
            if (!gone[i])
                toHost[i] += client(i).link.toHost;
            client(i).link.toHost.clear();
        }
        for (int i = 0; i < 2; ++i)
            if (!gone[i])
                fromHost[i] += host.link.announced;
        host.link.announced.clear();
    }
    void toHostOne(int i) {
        collect();
        if (!toHost[i].isEmpty())
            receive(*host.board, toHost[i].takeFirst(), i + 1);
        collect();
    }
    void fromHostOne(int i) {
        collect();
        if (!fromHost[i].isEmpty())
            receive(*client(i).board, fromHost[i].takeFirst(), 0);
        collect();
    }
    void leave(int i) {
        collect();
        gone[i] = true;
        toHost[i].clear();
        fromHost[i].clear();
        host.board->peerLeft(i + 1);
        collect();
    }
    void everything() {
        for (bool again = true; again;) {
            collect();
            again = false;
            for (int i = 0; i < 2; ++i) {
                again = again || !toHost[i].isEmpty() || !fromHost[i].isEmpty();
                while (!toHost[i].isEmpty())
                    toHostOne(i);
                while (!fromHost[i].isEmpty())
                    fromHostOne(i);
            }
        }
    }
};
} // namespace

// Steps, separated by blanks: "h+" "h-" "a+" "a-" "b+" "b-" press and release
// the left button on a board; "a>" "b>" let the client's oldest message reach
// the host; ">a" ">b" let the host's oldest announcement reach the client;
// "a!" "b!" the client leaves; "L" checks that the host's board is locked;
// "*" lets everything through. Once every button is up and every message
// arrived, every board must be free.
void TstBoardLock::interleavings_data() {
    QTest::addColumn<QString>("steps");
    QTest::newRow("host alone") << "h+ h- *";
    QTest::newRow("two clients, one after the other") << "a+ * a- * b+ * b- *";
    QTest::newRow("two clients at once") << "a+ b+ a> b> a- b- *";
    QTest::newRow("a request taken after another's short stroke")
        << "a+ b+ b> b- b> >a >a a> >a L a- *";
    QTest::newRow("host and client at once") << "h+ a+ a> h- a- *";
    QTest::newRow("client first, then the host") << "a+ a> h+ >a a- h- *";
    QTest::newRow("a late echo") << "a+ a> a- a> >a >a *";
    QTest::newRow("a release from a client that does not hold the lock")
        << "a+ a> b+ b> b- b> L a- *";
    QTest::newRow("the holder leaves") << "a+ a> >b a! *";
    QTest::newRow("the holder drops while another waits") << "a+ b+ a> b> a! b- *";
}

void TstBoardLock::interleavings() {
    QFETCH(QString, steps);
    HeldBoards s;
    for (const QString& step : steps.split(' ')) {
        const int who = step.contains('a') ? 0 : 1;
        if (step == "h+")
            s.host.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else if (step == "h-")
            s.host.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else if (step.endsWith('+'))
            s.client(who).board->press(Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
        else if (step.endsWith('-'))
            s.client(who).board->release(Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
        else if (step.endsWith('>'))
            s.toHostOne(who);
        else if (step.startsWith('>'))
            s.fromHostOne(who);
        else if (step.endsWith('!'))
            s.leave(who);
        else if (step == "L")
            QVERIFY2(s.host.board->blnBoardLocked(), "the holder's lock was freed by another");
        else if (step == "*")
            s.everything();
        s.collect();
    }
    QVERIFY(!s.host.board->blnBoardLocked());
    QVERIFY(!s.host.board->borderLocked());
    for (int i = 0; i < 2; ++i) {
        if (s.gone[i])
            continue;
        QVERIFY2(!s.client(i).board->blnBoardLocked(),
                 i == 0 ? "a stays locked" : "b stays locked");
        QVERIFY(!s.client(i).board->borderLocked());
    }
}

void TstBoardLock::markersAndIconsIgnoreTheLock() {
    BoardFixture f(Role::Client);
    receive(*f.board, "B:True++", 0);
    f.board->release(Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(f.board->dropClass(QStringLiteral("MG"), QPoint(40, 30)));
    QCOMPARE(f.link.items, (QByteArrayList{"I,65535,990:20,20++", "G,MG:40,30++"}));
    QVERIFY(!f.cleanOutside(QRect()));
}

QTEST_MAIN(TstBoardLock)
#include "tst_board_lock.moc"
