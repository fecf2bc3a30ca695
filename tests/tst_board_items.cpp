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
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("point") << QByteArray("P,65280:10,20") << BoardItem::Kind::Point << 65280
                           << QString() << 10 << 20;
    QTest::newRow("line with terminator")
        << QByteArray("L,255:1327,1265++") << BoardItem::Kind::Line << 255 << QString() << 1327
        << 1265;
    QTest::newRow("negative colour and position")
        << QByteArray("L,-1:-5,-32768") << BoardItem::Kind::Line << -1 << QString() << -5 << -32768;
    QTest::newRow("halves round to even")
        << QByteArray("P,1:2.5,3.5") << BoardItem::Kind::Point << 1 << QString() << 2 << 4;
    QTest::newRow("erase") << QByteArray("E:5,5") << BoardItem::Kind::Erase << 0 << QString() << 5
                           << 5;
    QTest::newRow("marker") << QByteArray("I,65535,990:30,40") << BoardItem::Kind::Marker << 65535
                            << QStringLiteral("990") << 30 << 40;
    QTest::newRow("unknown marker kind")
        << QByteArray("I,1,7:3,4") << BoardItem::Kind::Marker << 1 << QStringLiteral("7") << 3 << 4;
    QTest::newRow("class icon") << QByteArray("G,SNP:100,50") << BoardItem::Kind::ClassIcon << 0
                                << QStringLiteral("SNP") << 100 << 50;
    QTest::newRow("extra fields ignored")
        << QByteArray("P,9:1,2,3:4") << BoardItem::Kind::Point << 9 << QString() << 1 << 2;
}

void TstBoardItems::parse() {
    QFETCH(QByteArray, piece);
    QFETCH(BoardItem::Kind, kind);
    QFETCH(int, colour);
    QFETCH(QString, tag);
    QFETCH(int, x);
    QFETCH(int, y);
    const auto item = packets::parseBoardItem(piece);
    QVERIFY(item.has_value());
    QCOMPARE(item->kind, kind);
    QCOMPARE(item->colour, std::uint32_t(colour));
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

QTEST_GUILESS_MAIN(TstBoardItems)
#include "tst_board_items.moc"
