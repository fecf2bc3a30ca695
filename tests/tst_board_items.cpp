#include "session/packets.h"

#include <QTest>

using namespace kelvarn;
using packets::BoardItem;

Q_DECLARE_METATYPE(BoardItem::Kind)

class TstBoardItems : public QObject {
    Q_OBJECT
  private slots:
    void builders();
    void parse_data();
    void parse();
    void malformedIsRejected_data();
    void malformedIsRejected();
    void pieces_data();
    void pieces();
};

void TstBoardItems::builders() {
    QCOMPARE(packets::strokePoint(0x0000FF00, 10, 20), QByteArray("P,65280:10,20++"));
    QCOMPARE(packets::strokeLine(0x00FF0080, -3, 1265), QByteArray("L,16711808:-3,1265++"));
    QCOMPARE(packets::erase(5, 5), QByteArray("E:5,5++"));
    QCOMPARE(packets::marker(65535, 990, 30, 40), QByteArray("I,65535,990:30,40++"));
    QCOMPARE(packets::marker(1, 1440, 0, 0), QByteArray("I,1,1440:0,0++"));
    QCOMPARE(packets::classIcon(QStringLiteral("SNP"), 100, 50), QByteArray("G,SNP:100,50++"));
}

void TstBoardItems::parse_data() {
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<BoardItem::Kind>("kind");
    QTest::addColumn<int>("colour");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("point") << QByteArray("P,65280:10,20") << BoardItem::Kind::Point << 65280
                           << QByteArray() << 10 << 20;
    QTest::newRow("line with terminator")
        << QByteArray("L,255:1327,1265++") << BoardItem::Kind::Line << 255 << QByteArray() << 1327
        << 1265;
    QTest::newRow("negative colour and position")
        << QByteArray("L,-1:-5,-32768") << BoardItem::Kind::Line << -1 << QByteArray() << -5
        << -32768;
    QTest::newRow("halves round to even")
        << QByteArray("P,1:2.5,3.5") << BoardItem::Kind::Point << 1 << QByteArray() << 2 << 4;
    QTest::newRow("erase") << QByteArray("E:5,5") << BoardItem::Kind::Erase << 0 << QByteArray()
                           << 5 << 5;
    QTest::newRow("marker") << QByteArray("I,65535,990:30,40") << BoardItem::Kind::Marker << 65535
                            << QByteArray("990") << 30 << 40;
    QTest::newRow("unknown marker kind")
        << QByteArray("I,1,7:3,4") << BoardItem::Kind::Marker << 1 << QByteArray("7") << 3 << 4;
    QTest::newRow("class icon") << QByteArray("G,SNP:100,50") << BoardItem::Kind::ClassIcon << 0
                                << QByteArray("SNP") << 100 << 50;
    QTest::newRow("extra fields ignored")
        << QByteArray("P,9:1,2,3:4") << BoardItem::Kind::Point << 9 << QByteArray() << 1 << 2;
}

void TstBoardItems::parse() {
    QFETCH(QByteArray, piece);
    QFETCH(BoardItem::Kind, kind);
    QFETCH(int, colour);
    QFETCH(QByteArray, tag);
    QFETCH(int, x);
    QFETCH(int, y);
    const auto item = packets::parseBoardItem(piece);
    QVERIFY(item.has_value());
    QCOMPARE(item->kind, kind);
    QCOMPARE(item->colour, colour);
    QCOMPARE(item->tag, tag);
    QCOMPARE(int(item->x), x);
    QCOMPARE(int(item->y), y);
}

void TstBoardItems::malformedIsRejected_data() {
    QTest::addColumn<QByteArray>("piece");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("kind only") << QByteArray("P");
    QTest::newRow("no position") << QByteArray("P,255");
    QTest::newRow("no colour") << QByteArray("P:1,2");
    QTest::newRow("colour not a number") << QByteArray("L,red:1,2");
    QTest::newRow("colour out of range") << QByteArray("P,4294967296:1,2");
    QTest::newRow("one coordinate") << QByteArray("E:5");
    QTest::newRow("x not a number") << QByteArray("E:x,5");
    QTest::newRow("y empty") << QByteArray("P,1:5,");
    QTest::newRow("x past 16 bits") << QByteArray("P,1:32768,0");
    QTest::newRow("y below 16 bits") << QByteArray("L,1:0,-32769");
    QTest::newRow("marker without kind") << QByteArray("I,255:1,2");
    QTest::newRow("icon without code") << QByteArray("G:1,2");
    QTest::newRow("unknown kind") << QByteArray("Q,1:1,2");
    QTest::newRow("kind with more letters") << QByteArray("PP,1:1,2");
}

void TstBoardItems::malformedIsRejected() {
    QFETCH(QByteArray, piece);
    QVERIFY(!packets::parseBoardItem(piece).has_value());
}

void TstBoardItems::pieces_data() {
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::newRow("one") << QByteArray("P,1:2,3++") << QByteArrayList{"P,1:2,3"};
    QTest::newRow("three back to back") << QByteArray("P,1:2,3++L,1:4,5++L,1:6,7++")
                                        << QByteArrayList{"P,1:2,3", "L,1:4,5", "L,1:6,7"};
    QTest::newRow("tail after the last") << QByteArray("B:True++B:Fal") << QByteArrayList{"B:True"};
    QTest::newRow("none") << QByteArray("B:True") << QByteArrayList{};
    QTest::newRow("empty piece") << QByteArray("++O++") << QByteArrayList{"", "O"};
}

void TstBoardItems::pieces() {
    QFETCH(QByteArray, read);
    QFETCH(QByteArrayList, pieces);
    QCOMPARE(packets::terminatedPieces(read), pieces);
}

QTEST_GUILESS_MAIN(TstBoardItems)
#include "tst_board_items.moc"
