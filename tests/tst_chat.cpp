/*
 * Tests chat relay and the chat window without a network. Each Participant joins a FakeLink, which
 * records outgoing packets as `announced` (to peers), `toHost` or `items`, with a Chat and its
 * window host, and deliver() hands recorded packets to another Chat as if they had been received.
 * A host logs and announces every line it types or receives. A client only sends its line to the
 * host and logs it once the host's copy is delivered back. Further tests cover RepeatedHistory's
 * skipping of lines heard again after a rejoin, the alert flag for lines that arrive while the
 * window is hidden, the window's lifetime, and its layout.
 */
#include "chat/chat.h"
#include "chat/chat_window.h"
#include "chat/frm_chat.h"
#include "chat/repeated_history.h"
#include "fake_link.h"
#include "widgets/widgets.h"
#include "wire/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kelvarn;
using kelvarn::test::FakeLink;
using kelvarn::test::roleNamed;

namespace {

// One participant: its link, its chat and the name in its user name box.
struct Participant {
    FakeLink link;
    // Members are built in declaration order, so the link exists before the Chat that holds it and
    // the Chat before its window host; reordering these fields would hand each a reference to an
    // unbuilt object.
    Chat chat{link};
    ChatWindowHost chatWindow{chat};
    QString name;

    Participant(Role role, const QString& userName) : name(userName) {
        link.sessionRole = role;
        // The lambda captures `this`, so a later change to `name` changes the sender prefix of
        // later lines, and a copied Participant would still read the original's name.
        chat.setUserNameSource([this] { return name; });
    }
    // Types into the chat window and presses Enter, as the user would.
    void type(const QString& text) {
        // The window may not exist yet, so it is opened first to give the line edit to type into.
        chatWindow.openWindow();
        QLineEdit* box = chatWindow.window()->txtSendChat();
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
};

// Hands every chat packet in `sent` to `to`, as the receiving dispatcher would.
void deliver(const QByteArrayList& sent, Chat& to) {
    // Each packet is taken to be a chat packet; for example "C:Ann: hi" yields the line "Ann: hi".
    for (const QByteArray& p : sent)
        to.ApplyChatLine(wire::Chat::decode(p)->line);
}

} // namespace

class TstChat : public QObject {
    Q_OBJECT
  private slots:
    void relayThroughHost();
    void sendByRole_data();
    void sendByRole();
    void lineWhileNeverOpened();
    void closeAndReopenKeepsLog();
    void linesHeardAgainAfterRejoin_data();
    void linesHeardAgainAfterRejoin();
    void repeatsAwaitedWhileTheBoardComes();
    void closeWithMainWindow();
    void windowLayout_data();
    void windowLayout();
    void smallestSize();
};

// A host and two clients: every log shows every line once, in the host's order.
void TstChat::relayThroughHost() {
    Participant host(Role::Host, QStringLiteral("Hal"));
    Participant ann(Role::Client, QStringLiteral("Ann"));
    Participant bob(Role::Client, QStringLiteral("Bob"));

    ann.type(QStringLiteral("hi"));
    // A client's own line goes only to the host: nothing is announced, the local log stays empty
    // until the host relays it, and the input box is cleared.
    QCOMPARE(ann.link.toHost, QByteArrayList{QByteArray("C:Ann: hi")});
    QVERIFY(ann.link.announced.isEmpty());
    QCOMPARE(ann.chat.log(), QString());
    QCOMPARE(ann.chatWindow.window()->txtSendChat()->text(), QString());

    // Receiving a client's line makes the host relay it to every peer and log it with a CRLF
    // ending.
    deliver(ann.link.toHost, host.chat);
    QCOMPARE(host.link.announced, QByteArrayList{QByteArray("C:Ann: hi")});
    QCOMPARE(host.chat.log(), QStringLiteral("Ann: hi\r\n"));

    // The colon and plus signs inside the text pass through unchanged, and the host's own line is
    // announced rather than sent to itself.
    host.type(QStringLiteral("go: left++"));
    QCOMPARE(host.link.announced,
             (QByteArrayList{QByteArray("C:Ann: hi"), QByteArray("C:Hal: go: left++")}));
    QVERIFY(host.link.toHost.isEmpty());

    for (Participant* client : {&ann, &bob})
        deliver(host.link.announced, client->chat);

    const QString expected = QStringLiteral("Ann: hi\r\nHal: go: left++\r\n");
    QCOMPARE(host.chat.log(), expected);
    QCOMPARE(ann.chat.log(), expected);
    QCOMPARE(bob.chat.log(), expected);
    // Clients forward nothing they receive.
    QCOMPARE(bob.link.toHost, QByteArrayList{});
    QCOMPARE(ann.link.toHost.size(), 1);
    // The window shows plain newlines where log() keeps CRLF.
    QCOMPARE(ann.chatWindow.window()->txtChatLog()->toPlainText(),
             QStringLiteral("Ann: hi\nHal: go: left++\n"));
}

void TstChat::linesHeardAgainAfterRejoin_data() {
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("arriving");
    QTest::addColumn<QStringList>("after");

    const QStringList ab{"a", "b"};
    QTest::newRow("all heard before") << ab << ab << ab;
    QTest::newRow("missed lines follow")
        << ab << QStringList{"a", "b", "c", "d"} << QStringList{"a", "b", "c", "d"};
    // The log's last two lines match the start of the repeat, so only "c" is new.
    QTest::newRow("host keeps less than the log")
        << QStringList{"x", "a", "b"} << QStringList{"a", "b", "c"}
        << QStringList{"x", "a", "b", "c"};
    QTest::newRow("a repeated last line")
        << QStringList{"a", "go", "go"} << QStringList{"go", "go", "new"}
        << QStringList{"a", "go", "go", "new"};
    // The first "a", "b" are repeats; the second "b" comes after the history has been matched and
    // is kept as a live line.
    QTest::newRow("a live repeat after the history")
        << ab << QStringList{"a", "b", "b"} << QStringList{"a", "b", "b"};
    // Nothing in the arrivals matches the log, so both are new.
    QTest::newRow("missed more than the host keeps")
        << ab << QStringList{"c", "d"} << QStringList{"a", "b", "c", "d"};
    QTest::newRow("empty log") << QStringList{} << QStringList{"a"} << QStringList{"a"};
    QStringList long_;
    for (int i = 0; i < 150; ++i)
        long_ << QString::number(i);
    QTest::newRow("only the host's last lines count")
        << long_ << long_.mid(50) + QStringList{"new"} << long_ + QStringList{"new"};
}

void TstChat::linesHeardAgainAfterRejoin() {
    QFETCH(QStringList, log);
    QFETCH(QStringList, arriving);
    QFETCH(QStringList, after);

    RepeatedHistory repeats;
    repeats.begin(log, 100);
    QStringList logged = log;
    for (const QString& line : arriving)
        logged += repeats.take(line);
    // settle() yields whatever was still held back as a possible repeat and ends the repeat state,
    // which active() then confirms.
    logged += repeats.settle();
    QCOMPARE(logged, after);
    QVERIFY(!repeats.active());
}

// The host sends the history once the board is up to date, which for a large
// board takes longer than the pause that ends the repeats.
void TstChat::repeatsAwaitedWhileTheBoardComes() {
    Participant me(Role::Client, QStringLiteral("Ann"));
    const QStringList before{"Bob: one", "Bob: two"};
    for (const QString& line : before)
        me.chat.ApplyChatLine(line);
    me.chat.expectRepeatedHistory();
    QElapsedTimer clock;
    clock.start();
    // Board traffic every tenth of the pause for one and a half pauses must keep the repeat window
    // open; the repeated "one" and "two" are then dropped and only "three" is added.
    while (clock.elapsed() < Chat::kRepeatPauseMs * 3 / 2) {
        me.chat.boardTraffic();
        QTest::qWait(Chat::kRepeatPauseMs / 10);
    }
    for (const QString& line : before + QStringList{"Bob: three"})
        me.chat.ApplyChatLine(line);
    QCOMPARE(me.chat.lines(), before + QStringList{"Bob: three"});
}

void TstChat::sendByRole_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("button");
    QTest::addColumn<QByteArrayList>("toPeers");
    QTest::addColumn<QByteArrayList>("toHost");
    QTest::addColumn<QString>("log");

    // A host announces and logs its line even with no peer connected.
    QTest::newRow("host, nobody connected") << "Host"
                                            << "ready" << false << QByteArrayList{"C:Ann: ready"}
                                            << QByteArrayList{} << "Ann: ready\r\n";
    QTest::newRow("client") << "Client"
                            << "hi" << false << QByteArrayList{} << QByteArrayList{"C:Ann: hi"}
                            << "";
    QTest::newRow("Send button as Enter")
        << "Client"
        << "hi" << true << QByteArrayList{} << QByteArrayList{"C:Ann: hi"} << "";
    // An empty box still sends a packet carrying just the name prefix.
    QTest::newRow("empty box still sends")
        << "Client"
        << "" << false << QByteArrayList{} << QByteArrayList{"C:Ann: "} << "";
    // An empty role means no session: nothing is sent or logged, though the box is still cleared.
    QTest::newRow("outside a session")
        << ""
        << "hello" << false << QByteArrayList{} << QByteArrayList{} << "";
    // The text goes out one byte per character, "é" as 0xE9 and "€" as 0x80; the literal is split
    // so the hex escape does not swallow the following "5".
    QTest::newRow("8-bit text") << "Host" << QStringLiteral("caf\u00e9 \u20ac5") << true
                                << QByteArrayList{"C:Ann: caf\xe9 \x80"
                                                  "5"}
                                << QByteArrayList{} << QStringLiteral("Ann: caf\u00e9 \u20ac5\r\n");
}

void TstChat::sendByRole() {
    QFETCH(QString, role);
    QFETCH(QString, typed);
    QFETCH(bool, button);
    QFETCH(QByteArrayList, toPeers);
    QFETCH(QByteArrayList, toHost);
    QFETCH(QString, log);

    Participant me(roleNamed(role), QStringLiteral("Ann"));
    QSignalSpy alerts(&me.chat, &Chat::alertChanged);
    me.chatWindow.openWindow();
    frmChat* w = me.chatWindow.window();
    w->txtSendChat()->setText(typed);
    if (button) {
        // The picture button's pressed look: a pixel down and to the right.
        const QPoint rest = w->imgSend()->pos();
        QTest::mousePress(w->imgSend(), Qt::LeftButton);
        QCOMPARE(w->imgSend()->pos(), rest + QPoint(1, 1));
        QTest::mouseRelease(w->imgSend(), Qt::LeftButton);
        QCOMPARE(w->imgSend()->pos(), rest);
    } else
        QTest::keyClick(w->txtSendChat(), Qt::Key_Return);

    QCOMPARE(me.link.announced, toPeers);
    QCOMPARE(me.link.toHost, toHost);
    // Chat never produces board items.
    QVERIFY(me.link.items.isEmpty());
    QCOMPARE(me.chat.log(), log);
    QCOMPARE(w->txtSendChat()->text(), QString());
    // Own lines never flag the chat button.
    QCOMPARE(alerts.count(), 0);
    QVERIFY(!me.chat.alert());
}

void TstChat::lineWhileNeverOpened() {
    Participant me(Role::Client, QStringLiteral("Ann"));
    QSignalSpy alerts(&me.chat, &Chat::alertChanged);
    // The window is created only when the first line arrives, and it stays hidden while the alert
    // is raised with a single alertChanged(true).
    QVERIFY(!me.chatWindow.window());
    QVERIFY(!me.chat.alert());

    me.chat.ApplyChatLine(QStringLiteral("Bob: flank"));
    QVERIFY(me.chatWindow.window());
    QVERIFY(!me.chatWindow.window()->isVisible());
    QVERIFY(me.chat.alert());
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.takeFirst().at(0).toBool(), true);
    QVERIFY(me.link.announced.isEmpty() && me.link.toHost.isEmpty());

    // Showing the window clears the alert and emits alertChanged(false) once.
    me.chatWindow.openWindow();
    QVERIFY(me.chatWindow.window()->isVisible());
    QVERIFY(!me.chat.alert());
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(alerts.takeFirst().at(0).toBool(), false);
    QCOMPARE(me.chatWindow.window()->txtChatLog()->toPlainText(), QStringLiteral("Bob: flank\n"));

    // A line that arrives while the window is shown leaves the button alone.
    me.chat.ApplyChatLine(QStringLiteral("Bob: now"));
    QVERIFY(!me.chat.alert());
    QCOMPARE(alerts.count(), 0);
}

void TstChat::closeAndReopenKeepsLog() {
    Participant me(Role::Client, QStringLiteral("Ann"));
    me.chatWindow.openWindow();
    QPointer<frmChat> first = me.chatWindow.window();
    me.chat.ApplyChatLine(QStringLiteral("Bob: one"));

    // close() is refused and the window is only hidden, so the same object is shown again with
    // both lines in its log.
    QVERIFY(first->close() == false);
    QVERIFY(first);
    QVERIFY(!first->isVisible());

    me.chat.ApplyChatLine(QStringLiteral("Bob: two"));
    QVERIFY(me.chat.alert());
    me.chatWindow.openWindow();
    QCOMPARE(me.chatWindow.window(), first.data());
    QVERIFY(first->isVisible());
    QCOMPARE(first->txtChatLog()->toPlainText(), QStringLiteral("Bob: one\nBob: two\n"));
    QCOMPARE(me.chat.log(), QStringLiteral("Bob: one\r\nBob: two\r\n"));
}

void TstChat::closeWithMainWindow() {
    Participant me(Role::Host, QStringLiteral("Hal"));
    me.chatWindow.openWindow();
    QPointer<frmChat> w = me.chatWindow.window();
    // closeWindow() schedules a deferred delete; processing posted DeferredDelete events destroys
    // the window and nulls the QPointer.
    me.chatWindow.closeWindow();
    QVERIFY(!me.chatWindow.window());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    // Lines still arriving during the way out are relayed and kept, without a window.
    me.chat.ApplyChatLine(QStringLiteral("Ann: bye"));
    // After closeWindow() no window is made again, yet the host still relays the line.
    me.chatWindow.openWindow();
    QVERIFY(!me.chatWindow.window());
    QCOMPARE(me.link.announced, QByteArrayList{QByteArray("C:Ann: bye")});
}

void TstChat::windowLayout_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("log");
    QTest::addColumn<QRect>("input");
    QTest::addColumn<QRect>("send");
    // 456 x 136 px is the window's first client size.
    QTest::newRow("first size") << QSize(456, 136) << QRect(16, 8, 416, 89)
                                << QRect(16, 106, 353, 19) << QRect(376, 106, 54, 20);
    // The margins are fixed: the log is 40 px narrower and 47 px shorter than the client area (456
    // - 416, 136 - 89; 800 - 760, 400 - 353), the input sits 30 px above the bottom and is 103 px
    // narrower, and the Send button starts 80 px from the right edge.
    QTest::newRow("wide and tall") << QSize(800, 400) << QRect(16, 8, 760, 353)
                                   << QRect(16, 370, 697, 19) << QRect(720, 370, 54, 20);
}

void TstChat::windowLayout() {
    QFETCH(QSize, client);
    QFETCH(QRect, log);
    QFETCH(QRect, input);
    QFETCH(QRect, send);

    frmChat w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(client);
    QCOMPARE(w.size(), client);
    QCOMPARE(w.txtChatLog()->geometry(), log);
    QCOMPARE(w.txtSendChat()->geometry(), input);
    QCOMPARE(w.imgSend()->geometry(), send);
}

void TstChat::smallestSize() {
    frmChat w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Kelvarn Chat"));
    QCOMPARE(w.size(), QSize(456, 136));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A resize below the minimum is clamped, so the frame stays at least 233 x 93 and the log
    // keeps chatLayout()'s geometry for the size actually taken.
    w.resize(100, 40);
    const QSize outer = w.frameGeometry().size();
    QVERIFY2(outer.width() >= 233 && outer.height() >= 93,
             qPrintable(QStringLiteral("%1 x %2").arg(outer.width()).arg(outer.height())));
    QCOMPARE(w.txtChatLog()->geometry(), chatLayout(w.size()).log);
}

QTEST_MAIN(TstChat)
#include "tst_chat.moc"
