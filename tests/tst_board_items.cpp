/*
 * Checks the text form of board items in both directions: each wire type encodes to a kind letter,
 * comma-separated fields, a colon, the position and a "++" terminator, and decodeItem parses one
 * piece back, with or without the terminator, or gives no value when any part is malformed. Parsed
 * items are encoded again, so each comparison also shows how the input is normalised.
 */
#include "wire/messages.h"

#include <QTest>

using namespace kelvarn;

class TstBoardItems : public QObject {
    Q_OBJECT
  private slots:
    void builders();
    void parse_data();
    void parse();
    void malformedIsRejected_data();
    void malformedIsRejected();
};

void TstBoardItems::builders() {
    // Colours are written as decimal 32-bit values: 0x0000FF00 is 65280 and 0x00FF0080 is
    // 16711808.
    QCOMPARE((wire::StrokePoint{0x0000FF00, 10, 20}.encode()), QByteArray("P,65280:10,20++"));
    QCOMPARE((wire::StrokeLine{0x00FF0080, -3, 1265}.encode()), QByteArray("L,16711808:-3,1265++"));
    QCOMPARE((wire::Erase{5, 5}.encode()), QByteArray("E:5,5++"));
    // A marker writes its colour, then its kind text, then the position.
    QCOMPARE((wire::Marker{65535, QString::number(990), 30, 40}.encode()),
             QByteArray("I,65535,990:30,40++"));
    QCOMPARE((wire::Marker{1, QString::number(1440), 0, 0}.encode()), QByteArray("I,1,1440:0,0++"));
    QCOMPARE((wire::ClassIcon{QStringLiteral("SNP"), 100, 50}.encode()),
             QByteArray("G,SNP:100,50++"));
}

// Each item read back as the program would write it: kind, colour, marker
// kind or class code, and position all come through.
void TstBoardItems::parse_data() {
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("point") << QByteArray("P,65280:10,20") << QByteArray("P,65280:10,20++");
    QTest::newRow("line with terminator")
        << QByteArray("L,255:1327,1265++") << QByteArray("L,255:1327,1265++");
    QTest::newRow("negative colour and position")
        << QByteArray("L,-1:-5,-32768") << QByteArray("L,-1:-5,-32768++");
    // Fractional coordinates are rounded half to even on reading, so 2.5 becomes 2 and 3.5 becomes
    // 4.
    QTest::newRow("halves round to even") << QByteArray("P,1:2.5,3.5") << QByteArray("P,1:2,4++");
    QTest::newRow("erase") << QByteArray("E:5,5") << QByteArray("E:5,5++");
    QTest::newRow("marker") << QByteArray("I,65535,990:30,40") << QByteArray("I,65535,990:30,40++");
    QTest::newRow("unknown marker kind") << QByteArray("I,1,7:3,4") << QByteArray("I,1,7:3,4++");
    QTest::newRow("class icon") << QByteArray("G,SNP:100,50") << QByteArray("G,SNP:100,50++");
    // Anything after x and y is ignored: 1 and 2 survive and the rest is dropped.
    QTest::newRow("extra fields ignored") << QByteArray("P,9:1,2,3:4") << QByteArray("P,9:1,2++");
}

void TstBoardItems::parse() {
    QFETCH(QByteArray, piece);
    QFETCH(QByteArray, written);
    const auto item = wire::decodeItem(piece);
    QVERIFY(item.has_value());
    QCOMPARE(wire::encode(*item), written);
}

void TstBoardItems::malformedIsRejected_data() {
    QTest::addColumn<QByteArray>("piece");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("kind only") << QByteArray("P");
    QTest::newRow("no position") << QByteArray("P,255");
    QTest::newRow("no colour") << QByteArray("P:1,2");
    QTest::newRow("colour not a number") << QByteArray("L,red:1,2");
    // 2^32 no longer fits a 32-bit colour, while -1 in the parse rows is accepted.
    QTest::newRow("colour out of range") << QByteArray("P,4294967296:1,2");
    QTest::newRow("one coordinate") << QByteArray("E:5");
    QTest::newRow("x not a number") << QByteArray("E:x,5");
    QTest::newRow("y empty") << QByteArray("P,1:5,");
    // Coordinates must fit the signed 16-bit range -32768..32767; this row and the next sit one
    // step outside it, while -32768 in the parse rows is the lowest allowed.
    QTest::newRow("x past 16 bits") << QByteArray("P,1:32768,0");
    QTest::newRow("y below 16 bits") << QByteArray("L,1:0,-32769");
    QTest::newRow("marker without kind") << QByteArray("I,255:1,2");
    QTest::newRow("icon without code") << QByteArray("G:1,2");
    QTest::newRow("unknown kind") << QByteArray("Q,1:1,2");
    // The kind must be a single known letter.
    QTest::newRow("kind with more letters") << QByteArray("PP,1:1,2");
}

void TstBoardItems::malformedIsRejected() {
    QFETCH(QByteArray, piece);
    QVERIFY(!wire::decodeItem(piece).has_value());
}

QTEST_GUILESS_MAIN(TstBoardItems)
#include "tst_board_items.moc"
