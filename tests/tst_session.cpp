/*
 * Tests Session's host and client behaviour over real TCP sockets on local ports. SessionUnderTest
 * bundles a Session with a view that records its calls as strings and with scripted prompts.
 * RawPeer plays the other end in raw bytes, either joining a host or listening as one. Each
 * session uses a control port and a drawing port, and init picks fresh ones for every test. Host
 * tests cover start-up checks, slot numbering, forwarding, rejection of unknown or host-only
 * packets, and write batching. Client tests cover the welcome, split packets, connect checks,
 * reconnecting and switching between roles.
 */
#include "raw_peer.h"
#include "session_under_test.h"

#include "session/session.h"

#include <QTcpServer>
#include <QTest>
#include <memory>

using namespace kelvarn;
using namespace kelvarn::test;

class TstSession : public QObject {
    Q_OBJECT

    quint16 m_controlPort = 0;
    quint16 m_drawPort = 0;

    // The returned host already listens on both ports. Tests expect its user to be Ann, as the
    // roster check shows.
    std::unique_ptr<SessionUnderTest> host() {
        auto p = std::make_unique<SessionUnderTest>(m_controlPort, m_drawPort);
        p->startHost();
        return p;
    }
    // Connects the peer's control and drawing sockets to the host's two ports.
    bool join(RawPeer& peer) { return peer.join(m_controlPort, m_drawPort); }

  private slots:
    // Fresh ports for every test, so a socket from an earlier test cannot collide with this one.
    void init() {
        m_controlPort = freePort();
        m_drawPort = freePort();
    }

    void startHostChecks_data();
    void startHostChecks();
    void hostingSetsRoleStatusAndRosterRow();
    void welcomeBytesAndSlotNumbers();
    void leavingPeerKeepsItsNumber();
    void stopSendsToConnectedPeersOnlyAndResetsCounters();
    void dataErrorForUnknownKind_data();
    void dataErrorForUnknownKind();
    void drawingReadOfOtherKindDropped();
    void hostOnlyKindsFromPeersIgnored();
    void itemsForwardedToOtherPeersUnchanged();
    void itemArrivingWhileOneIsHandledIsNotHeldBack();
    void classicPeerGetsEverythingWhileItemsShareWrites();
    void droppedPeerLeavesAsIfItSaidSo();
    void clientWelcomeInOneOrTwoReads_data();
    void clientWelcomeInOneOrTwoReads();
    void lateRestOfAPacketCompletesIt();
    void clientConnectValidation_data();
    void clientConnectValidation();
    void clientConnectRefusedReturnsToIdle_data();
    void clientConnectRefusedReturnsToIdle();
    void clientHostDropReturnsToIdle();
    void clientLeavingWhileDrawingReleasesLock();
    void hostingWhileClientLeavesTheOldHostFirst();
    void connectingWhileHostingStopsTheSessionFirst();
};

void TstSession::startHostChecks_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // PORT and DRAW are replaced in the test body with this test's control and drawing ports.
    QTest::newRow("reserved port") << "Ann"
                                   << "49300"
                                   << "Kelvarn"
                                   << "Port 49300 is reserved for this application.\r\n"
                                      "Please select another port.";
    // The drawing port with a leading space still names that port, and the start fails with the
    // in-use error.
    QTest::newRow("drawing port, not exactly") << "Ann"
                                               << "DRAW"
                                               << "Error"
                                               << "Error: Port already in use.\r\n"
                                                  "Please select another port";
    QTest::newRow("not a number") << "Ann"
                                  << "abc"
                                  << "Kelvarn"
                                  << "13 - Type mismatch";
    QTest::newRow("out of range") << "Ann"
                                  << "70000"
                                  << "Kelvarn"
                                  << "380 - Invalid property value";
    QTest::newRow("too large") << "Ann"
                               << "99999999999"
                               << "Kelvarn"
                               << "6 - Overflow";
    // An empty user name is refused before any port is checked, and focus moves to the user name
    // field.
    QTest::newRow("no user name") << ""
                                  << "PORT"
                                  << "Kelvarn"
                                  << "You must enter a username.";
}

void TstSession::startHostChecks() {
    QFETCH(QString, user);
    QFETCH(QString, port);
    SessionUnderTest p(m_controlPort, m_drawPort);
    p.view.user = user;
    // Nested conditional: PORT gives the control port, DRAW gives the drawing port with a space
    // before it, and anything else is used as given.
    p.view.hostPort = port == "PORT"   ? QString::number(m_controlPort)
                      : port == "DRAW" ? ' ' + QString::number(m_drawPort)
                                       : port;
    p.startHost();
    QCOMPARE(p.prompts.messages.size(), 1);
    QTEST(p.prompts.lastTitle(), "title");
    QTEST(p.prompts.lastText(), "text");
    // After any refusal both channels stay closed and the role stays None.
    QCOMPARE(p.session.control().state(0), net::Channel::Closed);
    QCOMPARE(p.session.drawing().state(0), net::Channel::Closed);
    QCOMPARE(p.session.role(), Role::None);
    // focusUserName is called only in the row without a user name.
    QCOMPARE(p.view.called("focusUserName"), user.isEmpty());
}

void TstSession::hostingSetsRoleStatusAndRosterRow() {
    auto h = host();
    QVERIFY(h->prompts.messages.isEmpty());
    QCOMPARE(h->session.role(), Role::Host);
    QCOMPARE(h->view.status, QString("Host Ready"));
    // The host start button is hidden while hosting.
    QVERIFY(!h->view.hostStartShown);
    QVERIFY(h->view.called("ResetRosterWithHost Ann"));
    QCOMPARE(h->session.control().state(0), net::Channel::Listening);
    QCOMPARE(h->session.drawing().state(0), net::Channel::Listening);

    // A second start while already hosting is refused with an error.
    h->startHost();
    QCOMPARE(h->prompts.lastTitle(), QString("Error"));
    QCOMPARE(h->prompts.lastText(), QString("Already hosting session on specified port"));

    // A port that another program holds.
    SessionUnderTest other(m_controlPort, freePort());
    other.startHost();
    QCOMPARE(other.prompts.lastText(),
             QString("Error: Port already in use.\r\nPlease select another port"));
    QVERIFY(other.view.called("focusHostPort"));
    QCOMPARE(other.session.control().state(0), net::Channel::Closed);
}

void TstSession::welcomeBytesAndSlotNumbers() {
    auto h = host();
    // Set before anyone joins, so the welcome carries Arad.
    h->session.setBoardMap("Arad");
    RawPeer a, b;
    QVERIFY(join(a));
    // The welcome is exactly the map and zoom packet followed by the Connected status.
    QCOMPARE(a.control.received, QByteArray("X:Arad:1x++S:Connected++"));
    QVERIFY(join(b));
    // Slots are numbered from 1, so the second peer gets slot 2 on both channels.
    QVERIFY(QTest::qWaitFor([&] { return h->session.drawSlots() == 2; }));
    QCOMPARE(h->session.controlSlots(), std::int16_t(2));
    QVERIFY(h->session.control().isConnected(1));
    QVERIFY(h->session.control().isConnected(2));
    QVERIFY(h->session.drawing().isConnected(1));
    QVERIFY(h->session.drawing().isConnected(2));

    // The peer's name arrives with its slot number.
    b.control.send("N:Bob");
    // The host adds the peer under the name it sent, together with its slot number.
    QVERIFY(QTest::qWaitFor([&] { return h->view.called("AddPeerUser Bob 2"); }));
}

void TstSession::leavingPeerKeepsItsNumber() {
    auto h = host();
    RawPeer a, b, c;
    QVERIFY(join(a));
    QVERIFY(join(b));
    // A peer leaves by sending this, and the host then closes its socket.
    b.control.send("D:Disconnect");
    QVERIFY(QTest::qWaitFor([&] { return h->view.called("peerLeft 2"); }));
    QVERIFY(b.control.waitForClose());
    QVERIFY(join(c));
    // The third peer gets slot 3: slot 2 is not reused and stays closed.
    QVERIFY(QTest::qWaitFor([&] { return h->session.controlSlots() == 3; }));
    QCOMPARE(h->session.control().highest(), 3);
    QCOMPARE(h->session.control().state(2), net::Channel::Closed);
}

void TstSession::stopSendsToConnectedPeersOnlyAndResetsCounters() {
    auto h = host();
    RawPeer a, b, c;
    QVERIFY(join(a));
    QVERIFY(join(b));
    QVERIFY(join(c));
    b.control.send("D:Disconnect");
    QVERIFY(b.control.waitForClose());
    QVERIFY(QTest::qWaitFor([&] { return h->view.called("peerLeft 2"); }));
    // Earlier bytes are dropped, so received then holds only the stop notice.
    a.control.take();
    c.control.take();

    h->session.DisconnectAll();
    QVERIFY(a.control.waitFor("S:Disconnected++"));
    QVERIFY(c.control.waitFor("S:Disconnected++"));
    // Exactly one stop notice reaches a, with nothing else in the same bytes.
    QCOMPARE(a.control.received, QByteArray("S:Disconnected++"));
    // Stopping resets both slot counters and the highest slot numbers to zero.
    QCOMPARE(h->session.controlSlots(), std::int16_t(0));
    QCOMPARE(h->session.drawSlots(), std::int16_t(0));
    QCOMPARE(h->session.control().highest(), 0);
    QCOMPARE(h->session.drawing().highest(), 0);
    QCOMPARE(h->session.role(), Role::None);
    QCOMPARE(h->view.status, QString("Disconnected"));
    QVERIFY(h->view.hostStartShown && h->view.connectShown && h->view.hostOnlyShown);
    QVERIFY(h->view.called("EmptyRoster"));
    // Stopping also releases the drawing lock.
    QVERIFY(h->view.called("Lock false 0"));

    // The next session numbers its peers from 1 again.
    h->startHost();
    RawPeer d;
    QVERIFY(join(d));
    QVERIFY(QTest::qWaitFor([&] { return h->session.controlSlots() == 1; }));
}

void TstSession::dataErrorForUnknownKind_data() {
    QTest::addColumn<QByteArray>("packet");
    // Packets whose first letter is not a control-channel kind. Stroke letters belong only to the
    // drawing channel.
    QTest::newRow("unknown kind") << QByteArray("Q:hello");
    // Strokes travel on the drawing channel; on this one they are as foreign.
    QTest::newRow("stroke point") << QByteArray("P,255:1,2++");
    QTest::newRow("stroke line") << QByteArray("L,255:3,4++");
    QTest::newRow("eraser") << QByteArray("E:5,6++");
}

void TstSession::dataErrorForUnknownKind() {
    QFETCH(QByteArray, packet);
    auto h = host();
    RawPeer a, b;
    // A second peer lets the test check that nothing bad is forwarded.
    QVERIFY(join(a) && join(b));
    a.control.send(packet);
    QVERIFY(QTest::qWaitFor([&] { return !h->prompts.messages.isEmpty(); }));
    QCOMPARE(h->prompts.lastTitle(), QString("Data Error"));
    // The message names the packet's first character.
    QCOMPARE(h->prompts.lastText(), QString("Packet prefix: \"%1\" not recognized\r\n"
                                            "Please use same version as connected users.")
                                        .arg(QChar(packet[0])));
    QCOMPARE(h->prompts.messages.last().icon, Prompts::Icon::Critical);
    // The peer that sent the packet stays connected after the error.
    QVERIFY(h->session.control().isConnected(1));
    QCOMPARE(h->view.calls.filter("Item").size(), 0);
    // Gives any forwarding time to happen before b's bytes are checked.
    QTest::qWait(50);
    QVERIFY(!b.control.received.contains(packet));
    QVERIFY(!b.drawing.received.contains(packet));
}

void TstSession::drawingReadOfOtherKindDropped() {
    auto h = host();
    RawPeer a;
    QVERIFY(join(a));
    // A control kind on the drawing channel is dropped without an error or a disconnect.
    a.drawing.send("D:Disconnect");
    QTest::qWait(40); // an unterminated packet runs to the end of its arrival
    a.drawing.send("P,255:3,4++");
    // The stroke that follows is still handled, attributed to slot 1.
    QVERIFY(QTest::qWaitFor([&] { return h->view.called("Item P,255:3,4++ 1"); }));
    QVERIFY(h->prompts.messages.isEmpty());
    // Only one item arrived, so the dropped packet was never delivered as one.
    QCOMPARE(h->view.calls.filter("Item").size(), 1);
}

void TstSession::hostOnlyKindsFromPeersIgnored() {
    auto h = host();
    RawPeer a;
    QVERIFY(join(a));
    // Each kind in its own write, with a pause so that none is taken for the
    // continuation of another.
    for (const char* p : {"S:Disconnected++", "U:x", "M:Orel", "Z:2", "O++", "X:Orel:2x++",
                          "R:Ann:0:255", "W:Ann:0:SNP", "C:fine"}) {
        a.control.send(p);
        QTest::qWait(40);
    }
    // The chat was sent last, so once it is seen every earlier packet has been handled.
    QVERIFY(QTest::qWaitFor([&] { return h->view.called("Chat fine"); }));
    // None of the host-only kinds was applied to the host's own view.
    QCOMPARE(h->view.calls
                 .filter(QRegularExpression("^(ApplyUserList|ApplyMap|ApplyZoom|Clear|"
                                            "ApplyUserColor|ApplyUserClass)"))
                 .size(),
             0);
    QCOMPARE(h->session.role(), Role::Host);
    QCOMPARE(h->view.status, QString("Host Ready"));
    QVERIFY(h->prompts.messages.isEmpty());
}

void TstSession::itemsForwardedToOtherPeersUnchanged() {
    auto h = host();
    RawPeer a, b, c;
    QVERIFY(join(a));
    QVERIFY(join(b));
    QVERIFY(join(c));
    QVERIFY(QTest::qWaitFor([&] { return h->session.drawSlots() == 3; }));
    // Three stroke items in a single write.
    const QByteArray stroke = "P,65280:10,20++L,65280:30,40++L,65280:50,60++";
    b.drawing.send(stroke);
    QVERIFY(a.drawing.waitFor(stroke));
    QVERIFY(c.drawing.waitFor(stroke));
    // The others receive the same bytes unchanged.
    QCOMPARE(a.drawing.received, stroke);
    // The host's own view gets each item separately, tagged with the sender's slot 2.
    QCOMPARE(h->view.calls.filter("Item").join('|'),
             QString("Item P,65280:10,20++ 2|Item L,65280:30,40++ 2|Item L,65280:50,60++ 2"));
    QTest::qWait(50);
    // The sender never gets its own items back.
    QVERIFY(b.drawing.received.isEmpty());

    // Items on the control channel are forwarded to the other peers too.
    a.control.send("I,65535,990:100,100++");
    QVERIFY(b.control.waitFor("I,65535,990:100,100++"));
    QVERIFY(c.control.waitFor("I,65535,990:100,100++"));
}

void TstSession::itemArrivingWhileOneIsHandledIsNotHeldBack() {
    // Handlers let events run, and a socket does not signal new data while
    // its own arrival is being handled; what came in meanwhile must still be
    // delivered when the handler returns, not when the peer sends again.
    auto h = host();
    RawPeer a;
    QVERIFY(join(a));
    QVERIFY(QTest::qWaitFor([&] { return h->session.drawSlots() == 1; }));
    QByteArrayList seen;
    // The handler for the first packet sends the second one and waits inside the handler, so
    // events run while the first packet is still being handled.
    connect(&h->session.drawing(), &net::Channel::packetArrived, this,
            [&](int, const QByteArray& packet) {
                seen << packet;
                if (seen.size() == 1) {
                    a.drawing.send("L,65280:30,40++");
                    QTest::qWait(200); // it reaches the host's socket meanwhile
                }
            });
    a.drawing.send("P,65280:10,20++");
    // The second packet must arrive within the timeout without the peer sending anything more.
    QVERIFY(QTest::qWaitFor([&] { return seen.size() == 2; }, 2000));
    QCOMPARE(seen, (QByteArrayList{"P,65280:10,20++", "L,65280:30,40++"}));
}

// Items forwarded in one turn share a write; a peer that routes each read by
// its first letter still gets every item in order, and every announcement
// the host made in the middle of them in a read of its own.
void TstSession::classicPeerGetsEverythingWhileItemsShareWrites() {
    auto h = host();
    RawPeer classic, drawer;
    QVERIFY(join(classic));
    QVERIFY(join(drawer));
    QVERIFY(QTest::qWaitFor([&] { return h->session.drawSlots() == 2; }));
    // After a short wait, the welcome bytes are dropped so that received holds only what follows.
    QTest::qWait(50);
    classic.control.take();
    classic.drawing.take();
    // Records each write the host makes to classic's sockets, so the number of writes can be
    // counted.
    classic.control.watchHostWrites(h->session.control());
    classic.drawing.watchHostWrites(h->session.drawing());

    // The host announces in the middle of a burst of markers, as the lock,
    // the chat, the zoom and the roster do.
    const std::vector<wire::RosterRecord> roster{{"NA", "Hank", "", 0}, {"RFL", "Ann", "1", 255}};
    // Encoded once, so the bytes expected at classic match exactly.
    const QByteArrayList announcements{
        wire::Lock{true}.encode(), wire::Chat{"Hank: on my way"}.encode(), wire::Zoom{2}.encode(),
        wire::UserList{roster}.encode(), wire::Lock{false}.encode()};
    int controlItems = 0;
    // Counts marker and class-icon items as the host receives them. The 2nd, 3rd and 4th each
    // trigger one announcement and the 5th triggers two, so all five fall in the middle of the
    // marker stream.
    connect(&h->session, &Session::itemReceived, this, [&](const wire::BoardItem& item, int) {
        if (!std::holds_alternative<wire::Marker>(item) &&
            !std::holds_alternative<wire::ClassIcon>(item))
            return;
        ++controlItems;
        if (controlItems == 2)
            h->session.announceToPeers(*wire::decode(announcements[0]));
        if (controlItems == 3)
            h->session.announceToPeers(*wire::decode(announcements[1]));
        if (controlItems == 4)
            h->session.announceToPeers(*wire::decode(announcements[2]));
        if (controlItems == 5) {
            h->session.announceToPeers(*wire::decode(announcements[3]));
            h->session.announceToPeers(*wire::decode(announcements[4]));
        }
    });
    QByteArrayList strokes, markers;
    // 300 stroke lines, with the first replaced by a point and the 151st by an erase.
    for (int i = 0; i < 300; ++i)
        strokes << (wire::StrokeLine{65280, i, i % 50}.encode());
    strokes[0] = (wire::StrokePoint{65280, 0, 0}.encode());
    strokes[150] = (wire::Erase{150, 0}.encode());
    // Eight control items: i = 2 and 5 give class icons and the other six give markers.
    for (int i = 0; i < 8; ++i)
        markers << (i % 3 == 2 ? (wire::ClassIcon{"SNP", i, 20}.encode())
                               : (wire::Marker{255, QString::number(990), i, 10}.encode()));
    drawer.drawing.send(strokes.join());
    drawer.control.send(markers.join());

    // Waits until classic has every stroke byte, plus every marker and announcement byte, allowing
    // up to 5000 ms.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return classic.drawing.received.size() == strokes.join().size() &&
                   classic.control.received.size() ==
                       markers.join().size() + announcements.join().size();
        },
        5000));
    QTest::qWait(50);
    // The received reads split the way a peer that routes each read by its first letter would see
    // them.
    const ClassicView drawingSide = classic.drawing.classicView();
    const ClassicView controlSide = classic.control.classicView();
    const QByteArrayList controlReads = classic.control.readsAsWritten();

    // Nothing is lost or misrouted on either channel, and all items keep their order.
    QCOMPARE(drawingSide.lost, QByteArrayList());
    QCOMPARE(drawingSide.items, strokes);
    QCOMPARE(drawingSide.others, QByteArrayList());
    QCOMPARE(controlSide.lost, QByteArrayList());
    QCOMPARE(controlSide.items, markers);
    // The chat line gives way to the rest, which keeps its order.
    QByteArrayList governing = announcements;
    governing.removeOne(announcements[1]);
    QByteArrayList others = controlSide.others;
    QCOMPARE(others.removeAll(announcements[1]), 1);
    QCOMPARE(others, governing);
    // The items did share writes: a burst is a few writes, not one per item.
    QVERIFY2(classic.drawing.hostWrites.size() <= 5,
             qPrintable(QString::number(classic.drawing.hostWrites.size())));
    QVERIFY2(controlReads.size() < markers.size() + announcements.size(),
             qPrintable(controlReads.join('|')));
}

void TstSession::droppedPeerLeavesAsIfItSaidSo() {
    auto h = host();
    RawPeer a;
    QVERIFY(join(a));
    // Aborting sends no leaving packet, yet the host removes slot 1 as if the peer had left.
    a.control.socket.abort();
    QVERIFY(QTest::qWaitFor([&] { return h->view.called("peerLeft 1"); }));
    QCOMPARE(h->session.control().state(1), net::Channel::Closed);
}

// ---------------------------------------------------------------- client side

void TstSession::clientWelcomeInOneOrTwoReads_data() {
    QTest::addColumn<bool>("together");
    QTest::newRow("one read") << true;
    QTest::newRow("two reads") << false;
}

void TstSession::clientWelcomeInOneOrTwoReads() {
    QFETCH(bool, together);
    // Listens on the client's ports, so the session under test connects to it as if to a host.
    RawPeer fake; // stands where the host stands
    QVERIFY(fake.listen(m_controlPort, m_drawPort));
    SessionUnderTest c(m_controlPort, m_drawPort);
    c.connect();
    // While connecting, the status says to wait and the connect button is hidden.
    QCOMPARE(c.view.status, QString("Please Wait..."));
    QVERIFY(!c.view.connectShown);
    QVERIFY(QTest::qWaitFor([&] { return fake.control.isConnected(); }));
    // The welcome arrives in one write, or in two writes 50 ms apart.
    if (together) {
        fake.control.send("X:Arad:1x++S:Connected++");
    } else {
        fake.control.send("X:Arad:1x++");
        QTest::qWait(50);
        fake.control.send("S:Connected++");
    }
    // When the welcome is complete the client sends its name, then opens its drawing channel.
    QVERIFY(QTest::qWaitFor([&] { return fake.control.received.contains("N:Ann"); }));
    QVERIFY(QTest::qWaitFor([&] { return fake.drawing.isConnected(); }));
    QCOMPARE(c.view.status, QString("Connected"));
    QCOMPARE(c.session.role(), Role::Client);
    QCOMPARE(c.session.boardMap(), QString("Arad"));
    QCOMPARE(c.session.boardZoom(), 1);
    QVERIFY(!c.view.hostOnlyShown);
    // The map is applied before the zoom, and each only once.
    QCOMPARE(c.view.calls.filter(QRegularExpression("^Apply(Map|Zoom)")).join('|'),
             QString("ApplyMap Arad|ApplyZoom 1"));

    // Connect again to the same port: nothing happens.
    fake.control.take();
    // Connecting again to the same port sends nothing and keeps the client role.
    c.connect();
    QTest::qWait(50);
    QVERIFY(fake.control.received.isEmpty());
    QCOMPARE(c.session.role(), Role::Client);

    // The host stops.
    fake.control.send("S:Disconnected++");
    QVERIFY(QTest::qWaitFor([&] { return c.view.status == "Disconnected"; }));
    QCOMPARE(c.session.role(), Role::None);
    QVERIFY(c.view.hostOnlyShown && c.view.connectShown);
    QVERIFY(c.view.called("Lock false 0"));
    QCOMPARE(c.session.control().state(0), net::Channel::Closed);
}

// A packet without an end mark handed over in two pieces further apart than
// the idle rule, as after a lost and resent segment: the second piece is the
// rest of the first, at the host and at a client, never a packet of its own.
void TstSession::lateRestOfAPacketCompletesIt() {
    // A chat line too long to fit in one piece.
    const QByteArray line(3000, 'x');
    // Sends a packet in two writes 250 ms apart, then waits 50 ms before the next packet.
    const auto inTwo = [](const auto& send, const QByteArray& packet, qsizetype cut) {
        send(packet.left(cut));
        QTest::qWait(250);
        send(packet.mid(cut));
        QTest::qWait(50); // the next packet begins after the idle time
    };
    {
        auto h = host();
        RawPeer a;
        QVERIFY(join(a));
        const auto send = [&](const QByteArray& b) { a.control.send(b); };
        // The first piece is "N:Ann": the host adds the peer as Ann, then completes the name to
        // Annabel.
        inTwo(send, "N:Annabel", 5);
        // Cut at 1448 bytes: "C:" plus 1446 characters arrive as a chat, and the rest arrives as
        // its continuation.
        inTwo(send, "C:" + line, 1448);
        QVERIFY(QTest::qWaitFor([&] { return h->view.calls.filter("ChatRest").size() == 1; }));
        QCOMPARE(h->view.calls.filter(QRegularExpression("^(AddPeerUser|CompletePeer|Chat)")),
                 QStringList({"AddPeerUser Ann 1", "CompletePeerName Annabel 1",
                              "Chat " + line.left(1446), "ChatRest " + line.mid(1446)}));
        QVERIFY(h->prompts.messages.isEmpty());
    }
    RawPeer fake; // stands where the host stands
    QVERIFY(fake.listen(m_controlPort, m_drawPort));
    SessionUnderTest c(m_controlPort, m_drawPort);
    c.connect();
    QVERIFY(QTest::qWaitFor([&] { return fake.control.isConnected(); }));
    fake.control.send("X:Arad:1x++S:Connected++");
    QVERIFY(QTest::qWaitFor([&] { return c.view.status == "Connected"; }));
    const auto send = [&](const QByteArray& b) { fake.control.send(b); };
    // The first 13 bytes are "U:NA,Ann,0,0:", one whole record, so the list is applied once with
    // one user and again with two.
    inTwo(send, "U:NA,Ann,0,0:NA,Bob,1,0", 13);
    // Cut at 2000 bytes: "C:" plus 1998 characters, then the rest.
    inTwo(send, "C:" + line, 2000);
    QVERIFY(QTest::qWaitFor([&] { return c.view.calls.filter("ChatRest").size() == 1; }));
    QCOMPARE(c.view.calls.filter(QRegularExpression("^(ApplyUserList|Chat)")),
             QStringList({"ApplyUserList 1", "ApplyUserList 2", "Chat " + line.left(1998),
                          "ChatRest " + line.mid(1998)}));
    QVERIFY(c.prompts.messages.isEmpty());
}

void TstSession::clientConnectValidation_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("text");
    // The number of fields highlighted as missing.
    QTest::addColumn<int>("flags");
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "Please provide required highlighted fields." << 3;
    QTest::newRow("no address") << "Ann"
                                << ""
                                << "49278"
                                << "Please provide required highlighted fields." << 1;
    // A port that is not a number gets the address-and-port message, with nothing highlighted.
    QTest::newRow("port abc") << "Ann"
                              << "127.0.0.1"
                              << "abc"
                              << "You must enter a valid IP address and port to connect." << 0;
    QTest::newRow("port zero") << "Ann"
                               << "127.0.0.1"
                               << "0"
                               << "380 - Invalid property value" << 0;
}

void TstSession::clientConnectValidation() {
    QFETCH(QString, user);
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(int, flags);
    SessionUnderTest c(m_controlPort, m_drawPort);
    c.view.user = user;
    c.view.address = address;
    c.view.joinPort = port;
    // A connect that fails its checks leaves the connect button shown and the channel closed.
    c.connect();
    QTEST(c.prompts.lastText(), "text");
    QCOMPARE(c.view.flagged.size(), flags);
    QVERIFY(c.view.connectShown);
    QCOMPARE(c.session.control().state(0), net::Channel::Closed);
}

void TstSession::clientConnectRefusedReturnsToIdle_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << "127.0.0.1"
                             << "10061 - Connection is forcefully rejected";
    // These fail inside the connect call itself, before it returns.
    QTest::newRow("multicast") << "224.0.0.1"
                               << "";
    QTest::newRow("broadcast") << "255.255.255.255"
                               << "";
}

void TstSession::clientConnectRefusedReturnsToIdle() {
    QFETCH(QString, address);
    QFETCH(QString, message);
    SessionUnderTest c(m_controlPort, m_drawPort); // nothing listens on the control port
    c.view.address = address;
    c.connect();
    QVERIFY(QTest::qWaitFor([&] { return !c.prompts.messages.isEmpty(); }));
    // The message starts with the address and control port that were tried.
    QVERIFY(c.prompts.lastText().startsWith(
        QString("Could not connect to %1:%2.\r\n").arg(address).arg(m_controlPort)));
    if (!message.isEmpty())
        QVERIFY(c.prompts.lastText().endsWith(message));
    // A short wait lets the state settle after the message.
    QTest::qWait(20);
    QCOMPARE(c.view.status, QString("Disconnected"));
    QVERIFY(c.view.connectShown);
    QCOMPARE(c.session.control().state(0), net::Channel::Closed);
}

void TstSession::clientHostDropReturnsToIdle() {
    RawPeer fake; // stands where the host stands
    QVERIFY(fake.listen(m_controlPort, m_drawPort));
    SessionUnderTest c(m_controlPort, m_drawPort);
    c.connect();
    QVERIFY(QTest::qWaitFor([&] { return fake.control.isConnected(); }));
    fake.control.send("X:Odessa:1x++S:Connected++");
    QVERIFY(QTest::qWaitFor([&] { return c.session.role() == Role::Client; }));
    // Gone without a word and not coming back: the client tries again for a
    // while (here shortened), then gives up.
    c.session.reconnector().setTimes(100, 800);
    // No longer listening, so every reconnect attempt fails. The abort drops the link without a
    // stop notice.
    fake.control.stopListening();
    fake.control.socket.abort();
    // The connect button stays hidden while the client retries.
    QVERIFY(QTest::qWaitFor([&] { return c.view.status == "Reconnecting..."; }));
    QVERIFY(!c.view.connectShown);
    QVERIFY(QTest::qWaitFor([&] { return c.view.status == "Disconnected"; }));
    QCOMPARE(c.session.role(), Role::None);
    QVERIFY(c.view.connectShown && c.view.hostOnlyShown);
}

void TstSession::clientLeavingWhileDrawingReleasesLock() {
    RawPeer fake; // stands where the host stands
    QVERIFY(fake.listen(m_controlPort, m_drawPort));
    SessionUnderTest c(m_controlPort, m_drawPort);
    c.connect();
    QVERIFY(QTest::qWaitFor([&] { return fake.control.isConnected(); }));
    fake.control.send("X:Odessa:1x++S:Connected++");
    QVERIFY(QTest::qWaitFor([&] { return fake.control.received.contains("N:Ann"); }));
    fake.control.take();
    // Marks the client as being in the middle of a stroke.
    c.view.drawing = true;
    c.session.DisconnectAll();
    QVERIFY(QTest::qWaitFor([&] { return fake.control.received.contains("D:Disconnect"); }));
    // The lock is released before the leaving packet, in the same bytes.
    QCOMPARE(fake.control.received, QByteArray("B:False++D:Disconnect"));
}

void TstSession::hostingWhileClientLeavesTheOldHostFirst() {
    RawPeer fake; // stands where the host stands
    QVERIFY(fake.listen(m_controlPort, m_drawPort));
    SessionUnderTest c(m_controlPort, m_drawPort);
    c.connect();
    QVERIFY(QTest::qWaitFor([&] { return fake.control.isConnected(); }));
    fake.control.send("X:Odessa:1x++S:Connected++");
    QVERIFY(QTest::qWaitFor([&] { return fake.drawing.isConnected(); }));

    // Same port as the connected host: refused.
    c.view.hostPort = QString::number(freePort());
    // While connected, and with the join port unchanged, hosting is refused and the client role
    // stays.
    c.startHost();
    QCOMPARE(c.prompts.lastText(), QString("Already connected to a session on specified port"));
    QCOMPARE(c.session.role(), Role::Client);

    // Another join port: the old host is told, then hosting starts on a drawing
    // port of its own.
    c.view.joinPort = "1";
    // A fresh drawing port, so the new host does not clash with the fake host's drawing port.
    c.session.setDrawPort(freePort());
    c.startHost();
    QVERIFY(QTest::qWaitFor([&] { return fake.control.received.contains("D:Disconnect"); }));
    QCOMPARE(c.session.role(), Role::Host);
    QCOMPARE(c.view.status, QString("Host Ready"));
    QVERIFY(c.view.hostOnlyShown);
    QCOMPARE(c.session.drawing().state(0), net::Channel::Listening);
}

void TstSession::connectingWhileHostingStopsTheSessionFirst() {
    auto h = host();
    RawPeer a;
    QVERIFY(join(a));
    a.control.take();
    RawPeer other;
    const quint16 otherPort = freePort();
    QVERIFY(other.listen(otherPort, freePort()));
    h->view.joinPort = QString::number(otherPort);
    // Connecting while hosting first stops the session: peers get the stop notice, counters reset
    // and the host start button comes back.
    h->connect();
    QVERIFY(a.control.waitFor("S:Disconnected++"));
    QCOMPARE(h->session.control().highest(), 0);
    QCOMPARE(h->session.controlSlots(), std::int16_t(0));
    QVERIFY(h->view.hostStartShown);
    QCOMPARE(h->view.status, QString("Please Wait..."));
    // Only then does the connection to the other host go through.
    QVERIFY(QTest::qWaitFor([&] { return other.control.isConnected(); }));
}

QTEST_MAIN(TstSession)
#include "tst_session.moc"
