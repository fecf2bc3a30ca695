/*
 * Tests the wire layer without any session: the Framer that turns socket reads into packets, the
 * helpers for fields and numbers, the 8-bit text code, and the encode and decode pair of each
 * message type. The framing rows pass reads to Framer::feed one at a time and call flush() where
 * the receiver's idle timer would fire. They fix which packets end at "++" and which end only at a
 * pause or when the next packet starts. Number rows compare toInt16 and toInt32 with sentinel
 * values that mean "refused", and parser rows turn each decode result into short text, with "-"
 * for nothing.
 */
#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"

#include <QTest>

using namespace kelvarn;
using wire::Framer;

class TstPackets : public QObject {
    Q_OBJECT
  private slots:
    void framing_data();
    void framing();
    void idleFlushCompletesUnterminated();
    void oversizedBufferIsDiscardedAndTailSkipped();
    void fields();
    void numbers_data();
    void numbers();
    void textCode();
    void builders();
    void parsers_data();
    void parsers();
};

// Each row: arrivals separated by '|' ("~" stands for the idle flush), the
// packets expected from feeding them in order (separated by '|'), and what a
// final flush() still yields. A packet that came out before in part is
// marked "<n", n being the bytes of it that came out earlier.
void TstPackets::framing_data() {
    QTest::addColumn<QString>("arrivals");
    QTest::addColumn<QString>("packets");
    QTest::addColumn<QString>("flushed");

    QTest::newRow("one terminated") << "B:True++"
                                    << "B:True++"
                                    << "";
    QTest::newRow("several terminated") << "P,65280:1,2++L,65280:3,4++L,65280:5,6++"
                                        << "P,65280:1,2++|L,65280:3,4++|L,65280:5,6++"
                                        << "";
    QTest::newRow("welcome pair in one read") << "X:Arad:1x++S:Connected++"
                                              << "X:Arad:1x++|S:Connected++"
                                              << "";
    QTest::newRow("welcome pair in two reads") << "X:Arad:1x++|S:Connected++"
                                               << "X:Arad:1x++|S:Connected++"
                                               << "";
    // A packet whose "++" has not arrived is held, and the two reads come out as one packet once
    // the terminator comes.
    QTest::newRow("terminated cut short") << "P,255:10|,20++"
                                          << "P,255:10,20++"
                                          << "";
    // The terminator is found even when its two '+' arrive in separate reads, and the "O++" after
    // it in the same read comes out as a second packet.
    QTest::newRow("terminator cut in half") << "B:False+|+O++"
                                            << "B:False++|O++"
                                            << "";
    // A kind without end mark gives nothing from feed(); only the flush at the idle pause releases
    // it.
    QTest::newRow("unterminated waits for idle") << "C:hello"
                                                 << ""
                                                 << "C:hello";
    QTest::newRow("unterminated continued") << "U:a,b|,c,d"
                                            << ""
                                            << "U:a,b,c,d";
    // A terminated packet in the next read ends the pending "N:Ann", so one feed() call returns
    // both packets in order.
    QTest::newRow("unterminated ended by next packet") << "N:Ann|B:True++"
                                                       << "N:Ann|B:True++"
                                                       << "";
    // "Z:" starts a packet of its own and so ends "M:Orel", but "Z:2" has no end mark either and
    // waits for the final flush.
    QTest::newRow("two unterminated in two reads") << "M:Orel|Z:2"
                                                   << "M:Orel"
                                                   << "Z:2";
    QTest::newRow("terminated then unterminated") << "S:Connected++N:Bob"
                                                  << "S:Connected++"
                                                  << "N:Bob";
    // "B:" packets end with "++", so "B:b" without it is not taken as a new packet and is joined
    // to the pending chat line as more of it.
    QTest::newRow("continuation that looks like a kind without ++") << "C:a|B:b"
                                                                    << ""
                                                                    << "C:aB:b";
    // Bytes after an unknown kind are not searched for a packet boundary, so the "B:True++" that
    // follows stays inside the same packet.
    QTest::newRow("unknown kind is one packet") << "Q:whatever++B:True++"
                                                << "Q:whatever++B:True++"
                                                << "";
    // After the idle flush gave out "C:hel", the late "lo" is joined to it and the whole "C:hello"
    // comes out again, with continued() reporting the 5 bytes already delivered.
    QTest::newRow("late rest after the idle flush") << "C:hel|~|lo"
                                                    << "C:hel"
                                                    << "C:hello<5";
    // The late ",c" is held until "B:True++" arrives, which first releases "U:a,b,c" (5 bytes of
    // it already out) and then itself.
    QTest::newRow("late rest, then the next packet") << "U:a,b|~|,c|B:True++"
                                                     << "U:a,b|U:a,b,c<5|B:True++"
                                                     << "";
    // A read that starts a packet of its own after the idle flush is not joined to the flushed
    // line.
    QTest::newRow("a packet of its own after the idle flush") << "C:one|~|C:two"
                                                              << "C:one"
                                                              << "C:two";
    // Once a terminated packet has followed the flushed line, "xyz" is no longer treated as its
    // rest and comes out at once by itself.
    QTest::newRow("no rest once another packet came") << "C:one|~|B:True++|xyz"
                                                      << "C:one|B:True++|xyz"
                                                      << "";
}

// Replays the arrivals of one framing row and joins what comes out with '|', so the result
// compares with the expected column as one string.
void TstPackets::framing() {
    QFETCH(QString, arrivals);
    QFETCH(QString, packets);
    QFETCH(QString, flushed);
    Framer f;
    // continued() is read only for the first packet of each feed() or flush() call, which is where
    // a row's "<n" mark may appear; later packets in the same call get no mark.
    const auto shown = [&f](const QByteArray& packet, bool first) {
        const qsizetype earlier = first ? f.continued() : 0;
        return QString::fromLatin1(packet) + (earlier ? QStringLiteral("<%1").arg(earlier) : "");
    };
    QStringList got;
    for (const QString& a : arrivals.split('|')) {
        // "~" stands in for the receiver's idle timer, so flush() is called here and not feed().
        if (a == "~") {
            if (const auto p = f.flush())
                got << shown(*p, true);
            continue;
        }
        const std::vector<QByteArray> out = f.feed(a.toLatin1());
        for (std::size_t i = 0; i < out.size(); ++i)
            got << shown(out[i], i == 0);
    }
    QCOMPARE(got.join('|'), packets);
    const auto rest = f.flush();
    QCOMPARE(rest ? shown(*rest, true) : QString(), flushed);
    // After the final flush the framer must hold no bytes, whatever the row fed it.
    QVERIFY(!f.hasPending());
}

void TstPackets::idleFlushCompletesUnterminated() {
    Framer f;
    QVERIFY(f.feed("C:one").empty());
    QVERIFY(f.hasPending());
    QCOMPARE(f.flush().value(), QByteArray("C:one"));
    // After the idle flush the next arrival starts afresh.
    QVERIFY(f.feed("C:two").empty());
    QCOMPARE(f.flush().value(), QByteArray("C:two"));
}

// "P," plus kMaxBuffer digits is two bytes more than the buffer holds, so the framer drops
// everything it buffered, counts one discard and keeps nothing.
void TstPackets::oversizedBufferIsDiscardedAndTailSkipped() {
    Framer f;
    QByteArray flood = "P," + QByteArray(Framer::kMaxBuffer, '7');
    QVERIFY(f.feed(flood).empty());
    QCOMPARE(f.discards(), 1);
    QCOMPARE(f.buffered(), 0);
    // More of the same stream is dropped, not taken for an unknown packet.
    QVERIFY(f.feed(QByteArray(1000, '7') + "++").empty());
    // The next real packet goes through.
    const auto out = f.feed("B:True++");
    QCOMPARE(out.size(), std::size_t(1));
    QCOMPARE(out[0], QByteArray("B:True++"));
}

// field() splits on ':' and leaves the "++" terminator on the last field; a field past the end or
// between two adjacent colons is empty.
void TstPackets::fields() {
    const QByteArray x = "X:Arad:1x++";
    QCOMPARE(wire::field(x, 0), QByteArray("X"));
    QCOMPARE(wire::field(x, 1), QByteArray("Arad"));
    QCOMPARE(wire::field(x, 2), QByteArray("1x++"));
    QCOMPARE(wire::field(x, 3), QByteArray());
    QCOMPARE(wire::field("M", 1), QByteArray());
    QCOMPARE(wire::field("R:a::5", 2), QByteArray());
    // Empty pieces are kept: "U:a,b,,c" splits into four, one of them empty.
    QCOMPARE(wire::split("U:a,b,,c", ',').size(), 4);
}

void TstPackets::numbers_data() {
    QTest::addColumn<QByteArray>("text");
    // -99999 lies outside the 16-bit range, so it can never equal a value toInt16 accepts.
    QTest::addColumn<int>("int16"); // -99999 for "refused"
    QTest::addColumn<qint64>("int32");
    const int no = -99999;
    // -9999999999 lies outside the 32-bit range, so it can never equal a value toInt32 accepts.
    const qint64 no32 = -9999999999LL;
    QTest::newRow("plain") << QByteArray("120") << 120 << qint64(120);
    QTest::newRow("negative") << QByteArray("-5") << -5 << qint64(-5);
    // Surrounding blanks are allowed and are ignored.
    QTest::newRow("blanks") << QByteArray(" 7 ") << 7 << qint64(7);
    // Fractions round to the nearest integer and halves to the even one: 2.5 becomes 2 and 3.5
    // becomes 4, while 10.6 becomes 11.
    QTest::newRow("half to even down") << QByteArray("2.5") << 2 << qint64(2);
    QTest::newRow("half to even up") << QByteArray("3.5") << 4 << qint64(4);
    QTest::newRow("fraction") << QByteArray("10.6") << 11 << qint64(11);
    QTest::newRow("int16 max") << QByteArray("32767") << 32767 << qint64(32767);
    // 32768 is one past the 16-bit maximum, so only the 32-bit reader takes it.
    QTest::newRow("int16 overflow") << QByteArray("32768") << no << qint64(32768);
    QTest::newRow("int16 min") << QByteArray("-32768") << -32768 << qint64(-32768);
    QTest::newRow("int32 max") << QByteArray("2147483647") << no << qint64(2147483647);
    QTest::newRow("int32 overflow") << QByteArray("2147483648") << no << no32;
    QTest::newRow("empty") << QByteArray("") << no << no32;
    QTest::newRow("letters") << QByteArray("abc") << no << no32;
    // Text after the number, such as a terminator left on, makes the whole value refused, not only
    // the trailing part.
    QTest::newRow("trailing junk") << QByteArray("12++") << no << no32;
    QTest::newRow("sign only") << QByteArray("-") << no << no32;
}

void TstPackets::numbers() {
    QFETCH(QByteArray, text);
    QFETCH(int, int16);
    QFETCH(qint64, int32);
    // An empty optional is mapped to the sentinel so that accepted and refused results compare in
    // one column.
    const auto a = wire::toInt16(text);
    QCOMPARE(a ? int(*a) : -99999, int16);
    const auto b = wire::toInt32(text);
    QCOMPARE(b ? qint64(*b) : -9999999999LL, int32);
}

void TstPackets::textCode() {
    // The line mixes characters the 8-bit code has (ö, €) with one it lacks, which must come out
    // as '?'.
    const QString s = QStringLiteral("K\u00f6nig \u20ac5 \u4e2d");
    const QByteArray bytes = wire::encodeText(s);
    // The literal is split after "\x80" because a hex escape takes every hex digit after it, and
    // "\x805" would be read as one character.
    QCOMPARE(bytes, QByteArray("K\xf6nig \x80"
                               "5 ?"));
    QCOMPARE(wire::decodeText(bytes), QStringLiteral("K\u00f6nig \u20ac5 ?"));
    // One character, one '?': an emoji takes two code units; a lone half of
    // such a pair is a character of its own.
    QCOMPARE(wire::encodeText(QStringLiteral("gg \U0001F44D\U0001F600!")), QByteArray("gg ?"
                                                                                      "?!"));
    // Each lone half of a surrogate pair counts as one character of its own, giving one '?' each.
    QCOMPARE(wire::encodeText(QString(QChar(0xD83D)) + "a" + QChar(0xDE00)), QByteArray("?a?"));
}

// Welcome, status, lock and clear carry the "++" end mark; user name, disconnect, map, chat and
// zoom do not, which is what the framer's idle rule is for. The welcome writes its zoom followed
// by 'x'.
void TstPackets::builders() {
    QCOMPARE((wire::Welcome{"Arad", 1}.encode()), QByteArray("X:Arad:1x++"));
    QCOMPARE((wire::SessionStatus{false}.encode()), QByteArray("S:Disconnected++"));
    QCOMPARE((wire::UserName{"Ann"}.encode()), QByteArray("N:Ann"));
    QCOMPARE((wire::Disconnect{}.encode()), QByteArray("D:Disconnect"));
    QCOMPARE((wire::MapName{"_________"}.encode()), QByteArray("M:_________"));
    QCOMPARE((wire::Chat{"Ann: hi"}.encode()), QByteArray("C:Ann: hi"));
    QCOMPARE((wire::Zoom{2}.encode()), QByteArray("Z:2"));
    QCOMPARE((wire::Lock{true}.encode()), QByteArray("B:True++"));
    QCOMPARE((wire::Clear{}.encode()), QByteArray("O++"));
}

// What each parser makes of a packet as the framer delivers it (terminator
// included), written as text: "-" for nothing.
void TstPackets::parsers_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QString>("parsed");
    QTest::newRow("lock taken") << QByteArray("B:True++") << "lock true";
    QTest::newRow("lock released") << QByteArray("B:False++") << "lock false";
    QTest::newRow("lock other value") << QByteArray("B:Maybe++") << "lock -";
    // The lock decoder reads the value with or without the "++" left on.
    QTest::newRow("lock without terminator") << QByteArray("B:True") << "lock true";
    QTest::newRow("status connected") << QByteArray("S:Connected++") << "status connected";
    QTest::newRow("status disconnected") << QByteArray("S:Disconnected++") << "status disconnected";
    QTest::newRow("status other") << QByteArray("S:Later++") << "status -";
    QTest::newRow("welcome") << QByteArray("X:Arad:2x++") << "welcome Arad 2";
    // Without a second ':' the whole rest is taken as the map name, terminator included, and the
    // zoom is 0.
    QTest::newRow("welcome without zoom") << QByteArray("X:Arad++") << "welcome Arad++ 0";
    // The zoom is the first character of its text, whatever follows.
    QTest::newRow("welcome, zoom of two digits") << QByteArray("X:Arad:12x++") << "welcome Arad 1";
    QTest::newRow("welcome, zoom not a digit") << QByteArray("X:Arad:x2++") << "welcome Arad 0";
    // Without ':' after the kind letter the welcome is refused as a whole.
    QTest::newRow("welcome of no kind") << QByteArray("XArad:1x++") << "welcome -";
    QTest::newRow("zoom") << QByteArray("Z:2") << "zoom 2";
    // The zoom goes through the rounding rule of the number rows: 1.5 becomes 2.
    QTest::newRow("zoom rounds") << QByteArray("Z:1.5") << "zoom 2";
    QTest::newRow("zoom not a number") << QByteArray("Z:big") << "zoom -";
    // 65538 does not fit 16 bits, so the zoom is refused and not wrapped.
    QTest::newRow("zoom past 16 bits") << QByteArray("Z:65538") << "zoom -";
    QTest::newRow("map") << QByteArray("M:Orel") << "map Orel";
    // A map packet with no name still decodes, to an empty name.
    QTest::newRow("map without name") << QByteArray("M") << "map ";
    // Only the first ':' separates the kind; further colons and the "++" stay in the chat line.
    QTest::newRow("chat keeps colons") << QByteArray("C:Ann: go: left++") << "chat Ann: go: left++";
    // Bytes above 127 are read with the same 8-bit code as decodeText, so 0xE9 becomes é and 0x80
    // becomes €.
    QTest::newRow("chat 8-bit") << QByteArray("C:caf\xe9 \x80")
                                << QStringLiteral("chat caf\u00e9 \u20ac");
}

// Picks the decoder from the packet's first byte, as the session would, and writes its result in
// the form of the "parsed" column.
void TstPackets::parsers() {
    QFETCH(QByteArray, packet);
    const auto orNone = [](bool has, const QString& text) {
        return has ? text : QStringLiteral("-");
    };
    QString parsed;
    // Every row's packet has at least one byte, so packet[0] is always inside it.
    switch (packet[0]) {
    case 'B': {
        const auto l = wire::Lock::decode(packet);
        parsed = "lock " + orNone(l.has_value(), l && l->locked ? "true" : "false");
        break;
    }
    case 'S': {
        const auto st = wire::SessionStatus::decode(packet);
        parsed =
            "status " + orNone(st.has_value(), st && st->connected ? "connected" : "disconnected");
        break;
    }
    case 'X': {
        const auto w = wire::Welcome::decode(packet);
        parsed = "welcome " +
                 orNone(w.has_value(), w ? w->map + ' ' + QString::number(w->zoomFactor) : "");
        break;
    }
    case 'Z': {
        const auto z = wire::Zoom::decode(packet);
        parsed = "zoom " + orNone(z.has_value(), QString::number(z ? z->factor : 0));
        break;
    }
    // Each map and chat row decodes, so their results are used without the "-" case.
    case 'M':
        parsed = "map " + wire::MapName::decode(packet)->name;
        break;
    case 'C':
        parsed = "chat " + wire::Chat::decode(packet)->line;
        break;
    }
    QTEST(parsed, "parsed");
}

QTEST_GUILESS_MAIN(TstPackets)
#include "tst_packets.moc"
