/*
 * Exercises zoom, clearing and picture loading on the board, along with the BoardView that shows
 * it. ApplyZoom, a received Z packet or a zoomTo pick rebuilds picMap from the clean map at 1x or
 * 2x, discarding whatever was drawn, and only a host announces the new factor. KeepMapInFrame
 * gives the position a board larger or smaller than its frame may take, and BoardView snaps the
 * board back by the same rule when a Control drag that moved it ends. Loading a saved board infers
 * its zoom from its size against the clean picture given with it, and a new map always returns the
 * board to 1x.
 */
#include "board/board_view.h"
#include "board/viewport.h"
#include "board_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace kelvarn;
using kelvarn::test::BoardFixture;
using kelvarn::test::patternMap;
using kelvarn::test::receive;
using kelvarn::test::roleNamed;

namespace {
// Draws a red line, a yellow attack marker and an icon item, so a rebuild that kept any drawing
// would show it.
void scribble(Board& b) {
    receive(b, "P,255:3,3++L,255:40,30++I,65535,990:20,20++G,MG:10,30++", 0);
}

void sendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
    // Local and global positions both come from at, and sendEvent delivers the event at once, with
    // no event loop running.
    QMouseEvent e(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, mods);
    QApplication::sendEvent(&w, &e);
}
} // namespace

class TstBoardZoom : public QObject {
    Q_OBJECT
  private slots:
    void zoomRebuildsFromTheCleanMap_data();
    void zoomRebuildsFromTheCleanMap();
    void receivedZoomRebuildsEvenAtTheSameFactor();
    void otherFactorsAreIgnored_data();
    void otherFactorsAreIgnored();
    void fullSizeMapAtTwice();
    void keepMapInFrame_data();
    void keepMapInFrame();
    void ctrlDragMovesTheBoardAndSnapsBack();
    void clearAtTwiceEqualsAFreshZoom_data();
    void clearAtTwiceEqualsAFreshZoom();
    void clearAtOnceIsTheMap();
    void mapAndLoadedBoards_data();
    void mapAndLoadedBoards();
};

void TstBoardZoom::zoomRebuildsFromTheCleanMap_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArrayList>("announced");
    // Only the host announces each zoom change, as Z:2 and then Z:1.
    QTest::newRow("host") << QStringLiteral("Host") << QByteArrayList{"Z:2", "Z:1"};
    QTest::newRow("client") << QStringLiteral("Client") << QByteArrayList{};
    QTest::newRow("alone") << QString() << QByteArrayList{};
}

void TstBoardZoom::zoomRebuildsFromTheCleanMap() {
    QFETCH(QString, role);
    QFETCH(QByteArrayList, announced);
    BoardFixture f(roleNamed(role));
    // The link is made live so the scribbled items are actually drawn before each zoom.
    f.link.live = true;
    QSignalSpy resized(f.board.get(), &Board::boardResized);
    QSignalSpy zoom(f.board.get(), &Board::zoomChanged);
    scribble(*f.board);
    f.board->ApplyZoom(2);
    // The 64 by 48 map stretched to 128 by 96, with none of the scribble left.
    QCOMPARE(f.board->picMap().image(), stretchedImage(f.map, QSize(128, 96)));
    QCOMPARE(f.board->picZoom().image(), f.board->picMap().image());
    QCOMPARE(f.board->zoomFactor(), 2);
    QCOMPARE(resized.last()[0].toSize(), QSize(128, 96));
    scribble(*f.board);
    f.board->ApplyZoom(1);
    QCOMPARE(f.board->picMap().image(), f.map);
    QCOMPARE(f.board->zoomFactor(), 1);
    QCOMPARE(resized.last()[0].toSize(), QSize(64, 48));
    // zoomChanged fires once for each change and carries the new factor as its argument.
    QCOMPARE(zoom.size(), 2);
    QCOMPARE(zoom[0][0].toInt(), 2);
    QCOMPARE(zoom[1][0].toInt(), 1);
    QCOMPARE(f.link.announced, announced);
}

void TstBoardZoom::receivedZoomRebuildsEvenAtTheSameFactor() {
    BoardFixture f(Role::Client);
    receive(*f.board, "Z:2");
    scribble(*f.board);
    QCOMPARE(f.board->zoomFactor(), 2);
    // Receiving the factor the board already has still rebuilds it, wiping the scribble.
    receive(*f.board, "Z:2");
    QCOMPARE(f.board->picMap().image(), stretchedImage(f.map, QSize(128, 96)));
    // The zoom selector's pick goes the same way.
    scribble(*f.board);
    f.board->zoomTo(QStringLiteral("1x"));
    QCOMPARE(f.board->picMap().image(), f.map);
}

// Only 1 and 2 are valid factors; each of these packets must leave the board, its size and the
// announcements untouched.
void TstBoardZoom::otherFactorsAreIgnored_data() {
    QTest::addColumn<QByteArray>("packet");
    QTest::newRow("three") << QByteArray("Z:3");
    QTest::newRow("zero") << QByteArray("Z:0");
    QTest::newRow("negative") << QByteArray("Z:-2");
    QTest::newRow("not a number") << QByteArray("Z:big");
    QTest::newRow("empty") << QByteArray("Z:");
    QTest::newRow("no field") << QByteArray("Z");
    // 65538 is 0x10002; cut to 16 bits it would read as 2, yet it must still be refused.
    QTest::newRow("past 16 bits") << QByteArray("Z:65538");
}

void TstBoardZoom::otherFactorsAreIgnored() {
    QFETCH(QByteArray, packet);
    BoardFixture f(Role::Host);
    scribble(*f.board);
    const QImage before = f.board->picMap().image();
    QSignalSpy resized(f.board.get(), &Board::boardResized);
    receive(*f.board, packet);
    // The same text also goes through the zoom selector: "Z:3" becomes "3x", and "Z" becomes just
    // "x".
    f.board->zoomTo(QString::fromLatin1(packet.mid(2)) + QLatin1Char('x'));
    QCOMPARE(f.board->picMap().image(), before);
    QCOMPARE(f.board->zoomFactor(), 1);
    QCOMPARE(resized.size(), 0);
    QVERIFY(f.link.announced.isEmpty());
}

void TstBoardZoom::fullSizeMapAtTwice() {
    // A 664 by 633 map, which doubles to 1328 by 1266.
    BoardFixture f(Role::Client, true, 664, 633);
    f.board->ApplyZoom(2);
    QCOMPARE(f.board->picMap().size(), QSize(1328, 1266));
    receive(*f.board, "P,255:1326,1264++", 0);
    // A dot received at (1326, 1264) colours the board's last pixel, (1327, 1265).
    QCOMPARE(f.board->picMap().pixel(QPoint(1327, 1265)), std::optional<std::uint32_t>(0x000000FF));
}

// When the board is larger than the frame, each coordinate is clamped between frame minus board
// and 0: 600 - 1328 gives -728 and 500 - 1266 gives -766. A smaller board is placed at frame minus
// board, here (300, 300).
void TstBoardZoom::keepMapInFrame_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("board");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("kept");
    const QSize frame(600, 500), big(1328, 1266);
    QTest::newRow("in place") << frame << big << QPoint(-100, -200) << QPoint(-100, -200);
    QTest::newRow("dragged right and down") << frame << big << QPoint(40, 30) << QPoint(0, 0);
    QTest::newRow("dragged too far left") << frame << big << QPoint(-900, -10) << QPoint(-728, -10);
    QTest::newRow("dragged too far up") << frame << big << QPoint(-5, -900) << QPoint(-5, -766);
    QTest::newRow("fits exactly") << QSize(664, 633) << QSize(664, 633) << QPoint(12, -3)
                                  << QPoint(0, 0);
    QTest::newRow("smaller than the frame")
        << frame << QSize(300, 200) << QPoint(0, 0) << QPoint(300, 300);
}

void TstBoardZoom::keepMapInFrame() {
    QFETCH(QSize, frame);
    QFETCH(QSize, board);
    QFETCH(QPoint, at);
    QFETCH(QPoint, kept);
    QCOMPARE(KeepMapInFrame(frame, board, at), kept);
}

void TstBoardZoom::ctrlDragMovesTheBoardAndSnapsBack() {
    BoardFixture f(Role::Host);
    QWidget frame;
    // The 50 by 40 frame is smaller than the 2x board, so the board can only sit left of and above
    // the frame's origin.
    frame.resize(50, 40);
    BoardView view(*f.board, &frame);
    f.board->ApplyZoom(2);
    // The view takes on the board's size after the zoom.
    QCOMPARE(view.size(), QSize(128, 96));
    QCOMPARE(view.pos(), QPoint(0, 0));
    f.link.clear();

    const Qt::MouseButtons left = Qt::LeftButton;
    sendMouse(view, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, left,
              Qt::ControlModifier);
    // A Control press starts moving the board instead of drawing.
    QVERIFY(view.isMovingBoard());
    sendMouse(view, QEvent::MouseMove, QPoint(40, 25), Qt::NoButton, left, Qt::ControlModifier);
    QCOMPARE(view.pos(), QPoint(30, 15)); // follows the pointer, out of the frame for now
    sendMouse(view, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton,
              Qt::ControlModifier);
    QVERIFY(!view.isMovingBoard());
    QCOMPARE(view.pos(), QPoint(0, 0)); // its left edge back at the frame's

    sendMouse(view, QEvent::MouseButtonPress, QPoint(100, 80), Qt::LeftButton, left,
              Qt::ControlModifier);
    sendMouse(view, QEvent::MouseMove, QPoint(-100, -80), Qt::NoButton, left, Qt::ControlModifier);
    // Dragging by (-200, -160) carries the board past its far limit.
    QCOMPARE(view.pos(), QPoint(-200, -160));
    sendMouse(view, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton,
              Qt::ControlModifier);
    // The snap stops at (50 - 128, 40 - 96), which is (-78, -56), putting the board's right and
    // bottom edges on the frame's.
    QCOMPARE(view.pos(), QPoint(50 - 128, 40 - 96));

    // Moving the board draws and sends nothing.
    QCOMPARE(f.board->picMap().image(), stretchedImage(f.map, QSize(128, 96)));
    QVERIFY(f.link.items.isEmpty());
    QVERIFY(f.link.announced.isEmpty());

    // A plain press still draws through the view.
    sendMouse(view, QEvent::MouseButtonPress, QPoint(90, 70), Qt::LeftButton, left, Qt::NoModifier);
    sendMouse(view, QEvent::MouseButtonRelease, QPoint(90, 70), Qt::LeftButton, Qt::NoButton,
              Qt::NoModifier);
    // The press sends a P in the start-up yellow at view position (90, 70); with no drags, no L
    // follows.
    QCOMPARE(f.link.items, QByteArrayList{"P,65535:90,70++"});
}

void TstBoardZoom::clearAtTwiceEqualsAFreshZoom_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArrayList>("announced");
    // Only the host sends the clear, as O++.
    QTest::newRow("host") << QStringLiteral("Host") << QByteArrayList{"O++"};
    QTest::newRow("client") << QStringLiteral("Client") << QByteArrayList{};
    QTest::newRow("alone") << QString() << QByteArrayList{};
}

void TstBoardZoom::clearAtTwiceEqualsAFreshZoom() {
    QFETCH(QString, role);
    QFETCH(QByteArrayList, announced);
    BoardFixture f(roleNamed(role));
    f.link.live = true;
    f.board->ApplyZoom(2);
    // The freshly zoomed board is what clearing at 2x must give back.
    const QImage fresh = f.board->picMap().image();
    scribble(*f.board);
    f.link.clear();
    QSignalSpy resized(f.board.get(), &Board::boardResized);
    f.board->clear();
    QCOMPARE(f.board->picMap().image(), fresh);
    QCOMPARE(resized.size(), 0); // size and place stay
    QCOMPARE(f.board->zoomFactor(), 2);
    QCOMPARE(f.link.announced, announced);
}

void TstBoardZoom::clearAtOnceIsTheMap() {
    BoardFixture f(Role::Client);
    scribble(*f.board);
    receive(*f.board, "B:True++", 0);
    f.board->clear();
    // At 1x, clearing gives back the clean map exactly.
    QCOMPARE(f.board->picMap().image(), f.map);
    QVERIFY(f.board->blnBoardLocked()); // clearing leaves the lock alone
    QCOMPARE(f.board->picTool(), Tool::Attack);
}

void TstBoardZoom::mapAndLoadedBoards_data() {
    QTest::addColumn<QSize>("boardSize");
    QTest::addColumn<QSize>("guideSize"); // empty: the board is its own
    QTest::addColumn<QString>("zoom");
    // Each row gives a saved board, the clean picture loaded with it and the zoom the load must
    // infer. A board twice the guide's size means 2x; without a guide, the board is its own clean
    // picture at 1x, even at 1328 wide.
    QTest::newRow("saved at 1x") << QSize(664, 633) << QSize(664, 633) << QStringLiteral("1x");
    QTest::newRow("saved at 2x") << QSize(1328, 1266) << QSize(664, 633) << QStringLiteral("2x");
    QTest::newRow("800 wide") << QSize(800, 600) << QSize() << QStringLiteral("1x");
    QTest::newRow("1328 wide, its own clean picture")
        << QSize(1328, 900) << QSize() << QStringLiteral("1x");
}

void TstBoardZoom::mapAndLoadedBoards() {
    QFETCH(QSize, boardSize);
    QFETCH(QSize, guideSize);
    QFETCH(QString, zoom);
    BoardFixture f(Role::Host);
    f.board->ApplyZoom(2);
    f.link.clear();
    QSignalSpy resized(f.board.get(), &Board::boardResized);
    QImage saved(boardSize, QImage::Format_RGB32);
    saved.fill(qRgb(200, 0, 0));
    const QImage guide =
        guideSize.isEmpty() ? QImage() : patternMap(guideSize.width(), guideSize.height());
    QVERIFY(f.board->loadPicture(saved, guide));
    QCOMPARE(f.board->picMap().image(), saved);
    QCOMPARE(wire::zoomText(f.board->zoomFactor()), zoom);
    // Loading resizes the board to the saved picture's size.
    QCOMPARE(resized.last()[0].toSize(), boardSize);
    const QImage clean = guide.isNull() ? saved : guide;
    // The erase guide is the clean picture given, or the saved board itself when none is given.
    QCOMPARE(f.board->picEraseGuide().image(), clean);
    // The eraser uncovers the clean picture at the matching spot.
    f.board->selectTool(Tool::Eraser);
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    const int factor = zoom == QLatin1String("2x") ? 2 : 1;
    // The pixel 5 left of and above the press shows the clean picture, scaled down by the inferred
    // factor; the one 10 right of and below it lies outside the erased square and stays as saved.
    QCOMPARE(f.board->picMap().image().pixel(295, 195), clean.pixel(295 / factor, 195 / factor));
    QCOMPARE(f.board->picMap().image().pixel(310, 210), saved.pixel(310, 210));
    QVERIFY(f.link.announced.size() <= 2); // only the lock, never a zoom
    QVERIFY(!f.link.announced.contains("Z:1") && !f.link.announced.contains("Z:2"));

    // A new map puts the board back at 1x.
    QVERIFY(f.board->setMapPicture(f.map));
    QCOMPARE(f.board->picMap().image(), f.map);
    QCOMPARE(f.board->zoomFactor(), 1);
    QCOMPARE(resized.last()[0].toSize(), f.map.size());
    // Null pictures are refused with false and leave the board as it was.
    QVERIFY(!f.board->setMapPicture(QImage()));
    QVERIFY(!f.board->loadPicture(QImage(), f.map));
    QCOMPARE(f.board->picMap().image(), f.map);
}

QTEST_MAIN(TstBoardZoom)
#include "tst_board_zoom.moc"
