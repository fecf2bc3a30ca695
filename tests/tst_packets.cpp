#include "session/packets.h"

#include <QTest>

using namespace kelvarn;
using packets::Framer;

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
};

// Each row: arrivals separated by '|', the packets expected from feeding them
// in order (separated by '|'), and what a final flush() still yields.
void TstPackets::framing_data() {
    QTest::addColumn<QString>("arrivals");
    QTest::addColumn<QString>("packets");
    QTest::addColumn<QString>("flushed");

    QTest::newRow("one terminated") << "B:True++" << "B:True++" << "";
    QTest::newRow("several terminated") << "P,65280:1,2++L,65280:3,4++L,65280:5,6++"
                                        << "P,65280:1,2++|L,65280:3,4++|L,65280:5,6++" << "";
    QTest::newRow("welcome pair in one read") << "X:Arad:1x++S:Connected++"
                                              << "X:Arad:1x++|S:Connected++" << "";
    QTest::newRow("welcome pair in two reads") << "X:Arad:1x++|S:Connected++"
                                               << "X:Arad:1x++|S:Connected++" << "";
    QTest::newRow("terminated cut short") << "P,255:10|,20++" << "P,255:10,20++" << "";
    QTest::newRow("terminator cut in half") << "B:False+|+O++" << "B:False++|O++" << "";
    QTest::newRow("unterminated waits for idle") << "C:hello" << "" << "C:hello";
    QTest::newRow("unterminated continued") << "U:a,b|,c,d" << "" << "U:a,b,c,d";
    QTest::newRow("unterminated ended by next packet") << "N:Ann|B:True++"
                                                       << "N:Ann|B:True++" << "";
    QTest::newRow("two unterminated in two reads") << "M:Orel|Z:2" << "M:Orel" << "Z:2";
    QTest::newRow("terminated then unterminated") << "S:Connected++N:Bob" << "S:Connected++"
                                                  << "N:Bob";
    QTest::newRow("continuation that looks like a kind without ++") << "C:a|B:b" << ""
                                                                    << "C:aB:b";
    QTest::newRow("unknown kind is one packet") << "Q:whatever++B:True++"
                                                << "Q:whatever++B:True++" << "";
}

void TstPackets::framing() {
    QFETCH(QString, arrivals);
    QFETCH(QString, packets);
    QFETCH(QString, flushed);
    Framer f;
    QStringList got;
    for (const QString& a : arrivals.split('|'))
        for (const QByteArray& p : f.feed(a.toLatin1()))
            got << QString::fromLatin1(p);
    QCOMPARE(got.join('|'), packets);
    const auto rest = f.flush();
    QCOMPARE(rest ? QString::fromLatin1(*rest) : QString(), flushed);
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

void TstPackets::fields() {
    const QByteArray x = "X:Arad:1x++";
    QCOMPARE(packets::field(x, 0), QByteArray("X"));
    QCOMPARE(packets::field(x, 1), QByteArray("Arad"));
    QCOMPARE(packets::field(x, 2), QByteArray("1x++"));
    QCOMPARE(packets::field(x, 3), QByteArray());
    QCOMPARE(packets::field("M", 1), QByteArray());
    QCOMPARE(packets::field("R:a::5", 2), QByteArray());
    QCOMPARE(packets::split("U:a,b,,c", ',').size(), 4);
}

void TstPackets::numbers_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("int16"); // -99999 for "refused"
    QTest::addColumn<qint64>("int32");
    const int no = -99999;
    const qint64 no32 = -9999999999LL;
    QTest::newRow("plain") << QByteArray("120") << 120 << qint64(120);
    QTest::newRow("negative") << QByteArray("-5") << -5 << qint64(-5);
    QTest::newRow("blanks") << QByteArray(" 7 ") << 7 << qint64(7);
    QTest::newRow("half to even down") << QByteArray("2.5") << 2 << qint64(2);
    QTest::newRow("half to even up") << QByteArray("3.5") << 4 << qint64(4);
    QTest::newRow("fraction") << QByteArray("10.6") << 11 << qint64(11);
    QTest::newRow("int16 max") << QByteArray("32767") << 32767 << qint64(32767);
    QTest::newRow("int16 overflow") << QByteArray("32768") << no << qint64(32768);
    QTest::newRow("int16 min") << QByteArray("-32768") << -32768 << qint64(-32768);
    QTest::newRow("int32 max") << QByteArray("2147483647") << no << qint64(2147483647);
    QTest::newRow("int32 overflow") << QByteArray("2147483648") << no << no32;
    QTest::newRow("empty") << QByteArray("") << no << no32;
    QTest::newRow("letters") << QByteArray("abc") << no << no32;
    QTest::newRow("trailing junk") << QByteArray("12++") << no << no32;
    QTest::newRow("sign only") << QByteArray("-") << no << no32;
}

void TstPackets::numbers() {
    QFETCH(QByteArray, text);
    QFETCH(int, int16);
    QFETCH(qint64, int32);
    const auto a = packets::toInt16(text);
    QCOMPARE(a ? int(*a) : -99999, int16);
    const auto b = packets::toInt32(text);
    QCOMPARE(b ? qint64(*b) : -9999999999LL, int32);
}

void TstPackets::textCode() {
    const QString s = QStringLiteral("K\u00f6nig \u20ac5 \u4e2d");
    const QByteArray bytes = packets::encode(s);
    QCOMPARE(bytes, QByteArray("K\xf6nig \x80" "5 ?"));
    QCOMPARE(packets::decode(bytes), QStringLiteral("K\u00f6nig \u20ac5 ?"));
}

void TstPackets::builders() {
    QCOMPARE(packets::welcome("Arad", "1x"), QByteArray("X:Arad:1x++"));
    QCOMPARE(packets::status(false), QByteArray("S:Disconnected++"));
    QCOMPARE(packets::userName("Ann"), QByteArray("N:Ann"));
    QCOMPARE(packets::disconnect(), QByteArray("D:Disconnect"));
    QCOMPARE(packets::mapName("_________"), QByteArray("M:_________"));
    QCOMPARE(packets::chat("Ann: hi"), QByteArray("C:Ann: hi"));
    QCOMPARE(packets::zoom(2), QByteArray("Z:2"));
    QCOMPARE(packets::lock(true), QByteArray("B:True++"));
    QCOMPARE(packets::clear(), QByteArray("O++"));
}

QTEST_GUILESS_MAIN(TstPackets)
#include "tst_packets.moc"
