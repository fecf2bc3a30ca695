// The board on a screen that shows every window at twice its size (a device
// pixel ratio of 2, as QT_SCALE_FACTOR=2 or a high-resolution desktop gives):
// strokes land on the board pixel under the pointer, which is the pixel a
// peer at ratio 1 draws them on, and the board shows each of its pixels as a
// block of 2 x 2 screen pixels.
//
// The pointer positions are those of screen pixels in window units, with the
// fraction a scaled screen gives them (Wayland reports it; Qt's X11 support
// rounds to whole units before the program sees the position).

#include "board/board_view.h"
#include "board_fixture.h"
#include "common/units.h"
#include "wire/messages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cstdlib>

using namespace kelvarn;
using kelvarn::test::BoardFixture;
using kelvarn::test::receive;

namespace {

constexpr int kRatio = 2;
constexpr QRgb kPenColour = qRgb(255, 0, 255); // unlike any pixel of the pattern map
// Largest difference per colour channel for two pixels to count as the same:
// scaling and colour conversions may shift a channel by a step or two, a
// misplaced stroke by far more.
constexpr int kTolerance = 12;

bool same(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= kTolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

// The pixels where two pictures of one size differ beyond the tolerance.
QList<QPoint> differences(const QImage& a, const QImage& b) {
    QList<QPoint> at;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!same(a.pixel(x, y), b.pixel(x, y)))
                at << QPoint(x, y);
    return at;
}

QString describe(const QList<QPoint>& points) {
    QStringList text;
    for (const QPoint& p : points.mid(0, 8))
        text << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
    return QStringLiteral("%1 pixels differ: %2").arg(points.size()).arg(text.join(u' '));
}

// The board pixel a screen pixel lies in.
QPoint onBoard(QPoint screenPixel) {
    return QPoint(screenPixel.x() / kRatio, screenPixel.y() / kRatio);
}

QImage imageOf(const BoardFixture& f) {
    return f.board->picMap().image().convertToFormat(QImage::Format_RGB32);
}

// A board shown in a window of its own, so that it has a screen and a ratio.
struct ShownBoard {
    BoardFixture f{Role::Host};
    QWidget frame;
    BoardView* view = nullptr;

    ShownBoard() {
        frame.resize(f.map.size());
        view = new BoardView(*f.board, &frame);
        f.board->setToolColour(Tool::Pen, toBgr(QColor(kPenColour)));
        f.board->selectTool(Tool::Pen);
        frame.show();
    }

    // A pointer event at a screen pixel of the window: the pixel's top-left
    // corner in the window's own units.
    void send(QEvent::Type type, QPoint screenPixel, Qt::MouseButton button) {
        const QPointF at(double(screenPixel.x()) / view->devicePixelRatioF(),
                         double(screenPixel.y()) / view->devicePixelRatioF());
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, at, view->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    }

    QImage boardImage() const { return imageOf(f); }
};

} // namespace

class TstHighDpi : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void strokeLandsUnderThePointer_data();
    void strokeLandsUnderThePointer();
    void boardShowsEachPixelAsABlock();
    void receivedItemsLandOnTheirPixels();
};

void TstHighDpi::initTestCase() {
    ShownBoard b;
    QVERIFY(QTest::qWaitForWindowExposed(&b.frame));
    QCOMPARE(b.view->devicePixelRatioF(), double(kRatio));
}

void TstHighDpi::strokeLandsUnderThePointer_data() {
    // Screen pixels along a stroke; at a ratio of 2 each one lies in board
    // pixel (x / 2, y / 2), and the odd ones report a position half a board
    // pixel in.
    QTest::addColumn<QList<QPoint>>("screenPixels");
    QTest::newRow("press and release on one odd pixel") << QList<QPoint>{{21, 31}};
    QTest::newRow("press and release on one even pixel") << QList<QPoint>{{20, 30}};
    QTest::newRow("across, odd pixels")
        << QList<QPoint>{{11, 41}, {21, 41}, {31, 43}, {41, 45},  {51, 47},  {61, 49},
                         {71, 51}, {81, 53}, {91, 55}, {101, 57}, {111, 59}, {121, 61}};
    QTest::newRow("down, mixed pixels")
        << QList<QPoint>{{9, 3},   {10, 12}, {11, 21}, {12, 30}, {13, 39}, {14, 48},
                         {15, 57}, {16, 66}, {17, 75}, {18, 84}, {19, 93}, {20, 94}};
    QTest::newRow("up to the last board pixel")
        << QList<QPoint>{{101, 85}, {111, 89}, {121, 93}, {125, 95}, {127, 95}, {127, 95}};
}

void TstHighDpi::strokeLandsUnderThePointer() {
    QFETCH(QList<QPoint>, screenPixels);
    ShownBoard b;
    QVERIFY(QTest::qWaitForWindowExposed(&b.frame));

    b.send(QEvent::MouseButtonPress, screenPixels.first(), Qt::LeftButton);
    for (const QPoint& p : screenPixels.mid(1))
        b.send(QEvent::MouseMove, p, Qt::LeftButton);
    b.send(QEvent::MouseButtonRelease, screenPixels.last(), Qt::LeftButton);

    // The same stroke on a board at ratio 1, where the pointer reports whole
    // board pixels.
    BoardFixture reference(Role::Host);
    reference.board->setToolColour(Tool::Pen, toBgr(QColor(kPenColour)));
    reference.board->selectTool(Tool::Pen);
    reference.board->press(Qt::LeftButton, Qt::NoModifier, onBoard(screenPixels.first()));
    for (const QPoint& p : screenPixels.mid(1))
        reference.board->drag(Qt::LeftButton, Qt::NoModifier, onBoard(p));
    reference.board->release(Qt::LeftButton, Qt::NoModifier, onBoard(screenPixels.last()));

    const QImage drawn = b.boardImage();
    QVERIFY(same(drawn.pixel(onBoard(screenPixels.first())), kPenColour));
    const QList<QPoint> off = differences(drawn, imageOf(reference));
    QVERIFY2(off.isEmpty(), qPrintable(describe(off)));
    // What goes to the peers names the same pixels, so a peer at any ratio
    // draws the stroke there too.
    QCOMPARE(b.f.link.items, reference.link.items);
}

void TstHighDpi::boardShowsEachPixelAsABlock() {
    ShownBoard b;
    QVERIFY(QTest::qWaitForWindowExposed(&b.frame));
    b.send(QEvent::MouseButtonPress, {41, 21}, Qt::LeftButton);
    b.send(QEvent::MouseMove, {81, 61}, Qt::LeftButton);
    b.send(QEvent::MouseButtonRelease, {81, 61}, Qt::LeftButton);

    const QImage shown = b.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage board = b.boardImage();
    QCOMPARE(shown.size(), board.size() * kRatio);
    // Each board pixel, scaled down to one screen pixel of its block, is
    // what the board holds there.
    QImage sampled(board.size(), QImage::Format_RGB32);
    for (int y = 0; y < board.height(); ++y)
        for (int x = 0; x < board.width(); ++x)
            sampled.setPixel(x, y, shown.pixel(x * kRatio + 1, y * kRatio + 1));
    const QList<QPoint> off = differences(sampled, board);
    QVERIFY2(off.isEmpty(), qPrintable(describe(off)));
    // The ends of the stroke, as screen pixels.
    for (const QPoint& p : {QPoint(40, 20), QPoint(41, 21), QPoint(80, 60), QPoint(81, 61)})
        QVERIFY2(same(shown.pixel(p), kPenColour),
                 qPrintable(QStringLiteral("screen pixel %1,%2").arg(p.x()).arg(p.y())));
}

void TstHighDpi::receivedItemsLandOnTheirPixels() {
    ShownBoard b;
    QVERIFY(QTest::qWaitForWindowExposed(&b.frame));
    const auto colour = toBgr(QColor(kPenColour));
    receive(*b.f.board, (wire::StrokePoint{colour, 10, 20}.encode()) +
                            (wire::StrokeLine{colour, 30, 20}.encode()));

    const QImage board = b.boardImage();
    const QImage shown = b.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int x = 10; x <= 30; ++x) {
        QVERIFY2(same(board.pixel(x, 20), kPenColour), qPrintable(QString::number(x)));
        for (const QPoint& p : {QPoint(2 * x, 40), QPoint(2 * x + 1, 41)})
            QVERIFY2(same(shown.pixel(p), kPenColour),
                     qPrintable(QStringLiteral("screen pixel %1,%2").arg(p.x()).arg(p.y())));
    }
    // The pen stamps down and to the right of its point, never above it.
    QVERIFY(!same(board.pixel(10, 19), kPenColour));
    QVERIFY(!same(shown.pixel(20, 39), kPenColour));
}

int main(int argc, char** argv) {
    // The ratio has to be there before the application starts.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kRatio));
    QApplication app(argc, argv);
    TstHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_high_dpi.moc"
