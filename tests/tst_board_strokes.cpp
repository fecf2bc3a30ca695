/*
 * Exercises how the board draws and sends strokes: pen lines, the eraser, marker tools used as
 * pens, and items received from the wire. A local press sends a P item and every fifth drag an L
 * or E item, while the board itself draws every move. Received reads are split at "++" and drawn
 * in order onto picMap, and an E item restores the clean map around its point. The tests also
 * cover a lock taken by someone else, a link that is not live, and malformed or random reads,
 * which must leave picMap's image, size and current point as they were.
 */
#include "board_fixture.h"
#include "wire/messages.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace kelvarn;
using kelvarn::test::BoardFixture;
using kelvarn::test::receive;

namespace {
// Colours as they appear on the wire, with red in the low byte: 255 is red, 65280 green and 65535
// yellow.
constexpr std::uint32_t kRed = 0x000000FF;
constexpr std::uint32_t kGreen = 0x0000FF00;
constexpr std::uint32_t kYellow = 0x0000FFFF;

// Returns an RGB32 image of the given size filled with one colour, used here as a board painted
// all over.
QImage filled(QSize size, QRgb c) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}
} // namespace

class TstBoardStrokes : public QObject {
    Q_OBJECT
  private slots:
    void eraserRestoresOnlyTheClippedSquare();
    void receivedEraseAtTwiceUsesTheZoomedMap();
    void sequenceIsRenderedInOrder();
    void everyFifthMoveIsSentAndTheCountCarriesOver();
    void ctrlAloneNeverDraws_data();
    void ctrlAloneNeverDraws();
    void markerToolDrawsInItsColour();
    void lockedBoardIgnoresPressesAndMoves();
    void releaseWithoutStrokeSendsNothing();
    void itemsWaitForALiveSession();
    void badItemsLeaveTheBoardAlone_data();
    void badItemsLeaveTheBoardAlone();
    void scrambledReadsDoNoHarm();
};

void TstBoardStrokes::eraserRestoresOnlyTheClippedSquare() {
    BoardFixture f(Role::Host);
    // A board painted over completely, on top of the clean map.
    QVERIFY(f.board->loadPicture(filled(f.map.size(), qRgb(255, 0, 0)), f.map));
    f.board->selectTool(Tool::Eraser);
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // An eraser press sends at once, and its item carries no colour field.
    QCOMPARE(f.link.items, QByteArrayList{"E:5,5++"});
    for (int y = 0; y < f.map.height(); ++y)
        for (int x = 0; x < f.map.width(); ++x)
            QCOMPARE(f.at(x, y), x <= 14 && y <= 14 ? f.mapAt(x, y) : kRed);
}

void TstBoardStrokes::receivedEraseAtTwiceUsesTheZoomedMap() {
    BoardFixture f(Role::Client);
    // At 2x the board is 128 by 96, and received positions are board pixels rather than map
    // pixels.
    f.board->ApplyZoom(2);
    // A red vertical line from (20, 20) to (20, 35).
    receive(*f.board, "P,255:20,20++L,255:20,35++", 0);
    QCOMPARE(f.at(20, 25), kRed);
    receive(*f.board, "E:20,20++", 0);
    // Inside the 20 by 20 square from (10, 10) to (29, 29), each pixel shows the zoomed map: (25,
    // 13) shows map pixel (12, 6). The 24 by 24 walk only samples the area around it.
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 32; ++x)
            if (QRect(10, 10, 20, 20).contains(x, y))
                QCOMPARE(f.at(x, y), f.mapAt(x / 2, y / 2));
    QCOMPARE(f.at(20, 31), kRed); // just below the square
}

void TstBoardStrokes::sequenceIsRenderedInOrder() {
    BoardFixture f(Role::Client);
    // Red from (10, 10) to (20, 10), then green on to (20, 20): each L continues from the point
    // the previous item left.
    receive(*f.board, "P,255:10,10++L,255:20,10++L,65280:20,20++", 0);
    QCOMPARE(f.at(10, 10), kRed);
    QCOMPARE(f.at(15, 10), kRed);
    QCOMPARE(f.at(20, 15), kGreen);
    // The last item's end becomes the starting point for the next L.
    QCOMPARE(f.board->picMap().currentPoint(), QPoint(20, 20));
    // Nothing was drawn from the origin, as an L before its P would.
    QVERIFY(f.cleanOutside(QRect(10, 10, 12, 12)));
}

// The move count carries across strokes: the 5th drag sends (6, 1) and restarts the count, so the
// 6th and 7th drags leave it at 2 after the release.
void TstBoardStrokes::everyFifthMoveIsSentAndTheCountCarriesOver() {
    BoardFixture f{Role::None};
    f.board->selectTool(Tool::Pen);
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    for (int i = 1; i <= 7; ++i)
        f.board->drag(Qt::LeftButton, Qt::NoModifier, QPoint(1 + i, 1));
    QCOMPARE(f.at(8, 1), kGreen); // the local board draws every move
    f.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(8, 1));
    // The release sends nothing of its own, so the last position, (8, 1), never goes out.
    QCOMPARE(f.link.items, (QByteArrayList{"P,65280:1,1++", "L,65280:6,1++"}));
    QCOMPARE(f.board->intMoveCount(), 2);

    // The next stroke sends its first L after three moves.
    f.link.clear();
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(1, 10));
    for (int i = 1; i <= 3; ++i)
        f.board->drag(Qt::LeftButton, Qt::NoModifier, QPoint(1, 10 + i));
    // The count of 2 plus three drags reaches 5 on the third, so (1, 13) is sent.
    QCOMPARE(f.link.items, (QByteArrayList{"P,65280:1,10++", "L,65280:1,13++"}));
    // Eraser moves are thinned the same way.
    f.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(1, 13));
    f.board->selectTool(Tool::Eraser);
    f.link.clear();
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    for (int i = 1; i <= 5; ++i)
        f.board->drag(Qt::LeftButton, Qt::NoModifier, QPoint(30 + i, 30));
    // The count was back at 0 after (1, 13), so the eraser sends on its fifth drag, at (35, 30).
    QCOMPARE(f.link.items, (QByteArrayList{"E:30,30++", "E:35,30++"}));
}

// Only Control held alone keeps a press and drag from drawing; with Shift or Alt added, the stroke
// draws as with no modifier.
void TstBoardStrokes::ctrlAloneNeverDraws_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("shift");
    QTest::addColumn<bool>("draws");
    QTest::newRow("no modifier") << Qt::KeyboardModifiers() << true;
    QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("ctrl and shift") << (Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("ctrl and alt") << (Qt::ControlModifier | Qt::AltModifier) << true;
}

void TstBoardStrokes::ctrlAloneNeverDraws() {
    QFETCH(Qt::KeyboardModifiers, shift);
    QFETCH(bool, draws);
    BoardFixture f{Role::None};
    f.board->selectTool(Tool::Pen);
    f.board->press(Qt::LeftButton, shift, QPoint(10, 10));
    for (int i = 1; i <= 5; ++i)
        f.board->drag(Qt::LeftButton, shift, QPoint(10 + i, 10));
    f.board->release(Qt::LeftButton, shift, QPoint(15, 10));
    // A drawing stroke sends its P and the L of the fifth drag, and the release adds nothing.
    QCOMPARE(f.link.items.size(), draws ? 2 : 0);
    QCOMPARE(f.at(12, 10) == kGreen, draws);
    if (!draws)
        QVERIFY(f.cleanOutside(QRect()));
    QVERIFY(!f.board->blnBoardLocked());
}

void TstBoardStrokes::markerToolDrawsInItsColour() {
    BoardFixture f{Role::None};
    QCOMPARE(f.board->picTool(), Tool::Attack); // the start-up tool
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    for (int i = 1; i <= 5; ++i)
        f.board->drag(Qt::LeftButton, Qt::NoModifier, QPoint(10, 10 + i));
    // With the attack tool, a left drag draws a line in the marker colour, 65535, rather than
    // placing a marker.
    QCOMPARE(f.link.items, (QByteArrayList{"P,65535:10,10++", "L,65535:10,15++"}));
    QCOMPARE(f.at(10, 13), kYellow);
}

void TstBoardStrokes::lockedBoardIgnoresPressesAndMoves() {
    BoardFixture f(Role::Client);
    // A received lock makes this client's presses, drags and releases draw and send nothing, and
    // the lock stays in place.
    receive(*f.board, "B:True++", 0); // somebody else draws
    f.board->selectTool(Tool::Pen);
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    for (int i = 1; i <= 6; ++i)
        f.board->drag(Qt::LeftButton, Qt::NoModifier, QPoint(10 + i, 10));
    f.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(16, 10));
    QVERIFY(f.link.items.isEmpty());
    QVERIFY(f.link.toHost.isEmpty());
    QVERIFY(f.cleanOutside(QRect()));
    QVERIFY(f.board->blnBoardLocked());
}

// Without a press first, a release and a drag start no stroke and send nothing.
void TstBoardStrokes::releaseWithoutStrokeSendsNothing() {
    BoardFixture f(Role::Client);
    f.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    f.board->drag(Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QVERIFY(f.link.items.isEmpty());
    QVERIFY(f.link.toHost.isEmpty());
    QVERIFY(f.cleanOutside(QRect()));
}

void TstBoardStrokes::itemsWaitForALiveSession() {
    // The second argument starts the link not live; while it is not live, no item kind in the read
    // draws anything, markers and icons included.
    BoardFixture f{Role::None, false};
    receive(*f.board, "P,255:10,10++L,255:20,10++E:3,3++I,255,990:20,20++G,SNP:30,30++", 0);
    QVERIFY(f.cleanOutside(QRect()));
    // Once the link is live, an item of the same kind draws.
    f.link.live = true;
    receive(*f.board, "P,255:10,10++", 0);
    QCOMPARE(f.at(10, 10), kRed);
}

// Each row is malformed in one field or is not an item at all; the last row keeps its embedded
// zero byte because its length, 10, is given explicitly.
void TstBoardStrokes::badItemsLeaveTheBoardAlone_data() {
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("no position") << QByteArray("P,255++");
    QTest::newRow("not numeric") << QByteArray("L,255:ten,10++");
    QTest::newRow("out of range") << QByteArray("L,255:40000,10++");
    QTest::newRow("colour not numeric") << QByteArray("P,red:4,4++");
    QTest::newRow("one coordinate") << QByteArray("E:4++");
    QTest::newRow("marker without kind") << QByteArray("I,255:4,4++");
    QTest::newRow("unknown marker") << QByteArray("I,255,7:4,4++");
    QTest::newRow("icon without code") << QByteArray("G:4,4++");
    QTest::newRow("unknown kind") << QByteArray("Q,1:4,4++");
    QTest::newRow("no terminator, no fields") << QByteArray("P");
    QTest::newRow("only terminators") << QByteArray("++++");
    QTest::newRow("binary") << QByteArray("P,\xff\x00:\x01,\x02++", 10);
}

void TstBoardStrokes::badItemsLeaveTheBoardAlone() {
    QFETCH(QByteArray, read);
    BoardFixture f(Role::Client);
    // A valid dot first sets the current point to (7, 7), so a bad item that moved the point would
    // show in the check below.
    receive(*f.board, "P,255:7,7++", 0);
    const QImage before = f.board->picMap().image();
    receive(*f.board, read, 0);
    // Each bad read is received twice, and neither pass may change the image, the current point or
    // the lock.
    receive(*f.board, read, 0);
    QCOMPARE(f.board->picMap().image(), before);
    QCOMPARE(f.board->picMap().currentPoint(), QPoint(7, 7));
    QVERIFY(!f.board->blnBoardLocked());
}

void TstBoardStrokes::scrambledReadsDoNoHarm() {
    // Reads made of the protocol's own letters, digits and separators in a
    // fixed pseudo-random order: whatever they hold, the board stays whole.
    static constexpr char kAlphabet[] = "PLEIGBXSOZNA,:+-0123456789.x9903276899";
    BoardFixture f(Role::Client);
    // A fixed seed makes every run receive the same 3000 reads, so any failure repeats.
    QRandomGenerator random(20240611);
    for (int i = 0; i < 3000; ++i) {
        QByteArray read;
        const int length = random.bounded(1, 40);
        for (int j = 0; j < length; ++j)
            read += kAlphabet[random.bounded(int(sizeof(kAlphabet) - 1))];
        receive(*f.board, read, 1);
        receive(*f.board, read, 1);
        // A read that decodes as a zoom packet is applied, so the loop reaches both board sizes.
        if (const auto zoom = wire::Zoom::decode(read))
            f.board->ApplyZoom(zoom->factor);
        const QSize size = f.board->picMap().size();
        // The board may only ever be the 64 by 48 map or its 128 by 96 double; on failure, the
        // offending read is printed.
        QVERIFY2(size == QSize(64, 48) || size == QSize(128, 96), read.constData());
    }
    QVERIFY(!f.board->picMap().isNull());
}

QTEST_MAIN(TstBoardStrokes)
#include "tst_board_strokes.moc"
