/*
 * Tests how a board stamps class icons: a drop paints the 20 x 20 icon centred on the point and
 * sends one "G,code:x,y++" item, received items are painted without being sent on, and a drag
 * counts only when it carries the class format from inside the program. showsSquare checks the
 * whole map, so a stamp must change its square and nothing else. The fixture's at() and mapAt()
 * give colours in the board's BGR order, which toBgr and bgrToRgb convert to and from QImage
 * colours.
 */
#include "board/board_view.h"
#include "board/class_palette.h"
#include "board_fixture.h"
#include "common/classes.h"

#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPalette>
#include <QTest>
#include <memory>

using namespace kelvarn;
using kelvarn::test::BoardFixture;
using kelvarn::test::patternMap;
using kelvarn::test::receive;

namespace {
// Gives a distinct 20 x 20 picture per seed: seed 1 uses pattern 43 and seed 4 uses 163.
QImage icon(int seed) {
    return patternMap(20, 20, seed * 40 + 3);
}

// The board shows, at the 20 x 20 square centred on the point, either the
// icon (clipped at the edges) or a plain square of the staging colour.
bool showsSquare(const BoardFixture& f, QPoint centre, const QImage& square) {
    // A drop at (100, 50) gives origin (90, 40), so the square covers x 90..109 and y 40..59, the
    // corners that sniperDrop checks.
    const QPoint origin = centre - QPoint(10, 10);
    for (int y = 0; y < f.map.height(); ++y) {
        for (int x = 0; x < f.map.width(); ++x) {
            const QPoint s = QPoint(x, y) - origin;
            const bool inside = QRect(0, 0, 20, 20).contains(s);
            // Inside the square the board must show the icon pixel and outside it the untouched
            // map; a square cut by the edge is checked only where it falls on the map.
            const std::uint32_t want = inside ? toBgr(QColor(square.pixel(s))) : f.mapAt(x, y);
            if (f.at(x, y) != want)
                return false;
        }
    }
    return true;
}

QImage plainSquare(std::uint32_t bgrColour) {
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(bgrToRgb(bgrColour));
    return img;
}
} // namespace

class TstBoardClasses : public QObject {
    Q_OBJECT
  private slots:
    void sniperDrop();
    void dropNearTheEdgeIsClipped();
    void twoDropsEqualOne();
    void unknownCodeDropDoesNothing();
    void receivedIcons_data();
    void receivedIcons();
    void onlyClassDragsFromInsideAreAccepted();
    void viewIgnoresForeignDrops_data();
    void viewIgnoresForeignDrops();
    void paletteLabels();
};

void TstBoardClasses::sniperDrop() {
    BoardFixture f(Role::Host, true, 200, 120);
    f.board->setClassIcon(QStringLiteral("SNP"), icon(1));
    QVERIFY(f.board->dropClass(QStringLiteral("SNP"), QPoint(100, 50)));
    QCOMPARE(f.link.items, QByteArrayList{"G,SNP:100,50++"});
    QVERIFY(showsSquare(f, QPoint(100, 50), icon(1)));
    QCOMPARE(f.at(90, 40), toBgr(QColor(icon(1).pixel(0, 0))));
    QCOMPARE(f.at(109, 59), toBgr(QColor(icon(1).pixel(19, 19))));
    QCOMPARE(f.board->strDragClass(), QStringLiteral("SNP"));
}

void TstBoardClasses::dropNearTheEdgeIsClipped() {
    BoardFixture f{Role::None};
    f.board->setClassIcon(QStringLiteral("AT"), icon(2));
    // At x 5 the square spans -5..14, so its left five columns fall off the board.
    QVERIFY(f.board->dropClass(QStringLiteral("AT"), QPoint(5, 45)));
    QCOMPARE(f.link.items, QByteArrayList{"G,AT:5,45++"});
    QVERIFY(showsSquare(f, QPoint(5, 45), icon(2)));
}

void TstBoardClasses::twoDropsEqualOne() {
    BoardFixture once{Role::None}, twice{Role::None};
    for (BoardFixture* f : {&once, &twice})
        f->board->setClassIcon(QStringLiteral("CMD"), icon(3));
    once.board->dropClass(QStringLiteral("CMD"), QPoint(30, 30));
    twice.board->dropClass(QStringLiteral("CMD"), QPoint(30, 30));
    twice.board->dropClass(QStringLiteral("CMD"), QPoint(30, 30));
    // Stamping the same icon again at the same place overwrites rather than blends, leaving an
    // identical image.
    QCOMPARE(twice.board->picMap().image(), once.board->picMap().image());
}

void TstBoardClasses::unknownCodeDropDoesNothing() {
    BoardFixture f(Role::Host);
    // Neither "NA" nor a code without an icon draws or sends anything, and dropClass returns false
    // for both.
    QVERIFY(!f.board->dropClass(QStringLiteral("NA"), QPoint(30, 30)));
    QVERIFY(!f.board->dropClass(QStringLiteral("XYZ"), QPoint(30, 30)));
    QVERIFY(f.link.items.isEmpty());
    QVERIFY(f.cleanOutside(QRect()));
}

void TstBoardClasses::receivedIcons_data() {
    QTest::addColumn<QByteArray>("reads");
    QTest::addColumn<int>("shows"); // 0: the staging colour, otherwise the icon of that seed
    QTest::newRow("known code") << QByteArray("G,SNP:30,20++") << 1;
    QTest::newRow("no class") << QByteArray("G,NA:30,20++") << 0;
    QTest::newRow("unknown code before any") << QByteArray("G,XYZ:30,20++") << 0;
    // An unknown code is drawn with the last icon received, here MG of seed 4; a "NA" in between
    // clears that, so the plain staging square shows instead.
    QTest::newRow("unknown code stamps the last") << QByteArray("G,MG:1,1++G,XYZ:30,20++") << 4;
    QTest::newRow("no class clears the stage")
        << QByteArray("G,MG:1,1++G,NA:5,5++G,XYZ:30,20++") << 0;
}

void TstBoardClasses::receivedIcons() {
    QFETCH(QByteArray, reads);
    QFETCH(int, shows);
    BoardFixture f(Role::Client);
    f.board->setClassIcon(QStringLiteral("SNP"), icon(1));
    f.board->setClassIcon(QStringLiteral("MG"), icon(4));
    receive(*f.board, reads, 0);
    // Only the square at (30, 20) is checked: erase the earlier stamps.
    receive(*f.board, "E:1,1++E:5,5++", 0);
    QVERIFY(showsSquare(f, QPoint(30, 20),
                        shows ? icon(shows) : plainSquare(f.board->stagingBackground())));
    QVERIFY(f.link.items.isEmpty()); // a received icon is not sent again
    // The plain square is the text-area background, not the window's.
    QCOMPARE(f.board->stagingBackground(), toBgr(QGuiApplication::palette().color(QPalette::Base)));
}

void TstBoardClasses::onlyClassDragsFromInsideAreAccepted() {
    QObject inside;
    std::unique_ptr<QMimeData> ours(ClassPalette::mimeData(QStringLiteral("SNP")));
    // A class drag needs both the class format and a source object; the same data with no source
    // counts as coming from another program.
    QCOMPARE(classCodeOfDrop(ours.get(), &inside), QStringLiteral("SNP"));
    QCOMPARE(classCodeOfDrop(ours.get(), nullptr), QString()); // from another program
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/plan.bmp"))});
    QCOMPARE(classCodeOfDrop(&file, &inside), QString());
    QMimeData bogus;
    // The right format still fails when it carries "NA", which the tests use for no class.
    bogus.setData(QLatin1String(kClassMimeType), "NA");
    QCOMPARE(classCodeOfDrop(&bogus, &inside), QString());
    QCOMPARE(classCodeOfDrop(nullptr, &inside), QString());
}

void TstBoardClasses::viewIgnoresForeignDrops_data() {
    QTest::addColumn<bool>("classFormat");
    QTest::newRow("a file from outside") << false;
    QTest::newRow("a class format from another program") << true;
}

void TstBoardClasses::viewIgnoresForeignDrops() {
    QFETCH(bool, classFormat);
    BoardFixture f(Role::Host);
    QWidget frame;
    frame.resize(64, 48);
    BoardView view(*f.board, &frame);
    QMimeData data;
    if (classFormat)
        data.setData(QLatin1String(kClassMimeType), "SNP");
    else
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/plan.bmp"))});
    // Built by hand with no drag running, these events carry no drag source, so class data here
    // arrives as if from another program; both enter and drop must stay unaccepted and nothing may
    // be sent.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    QVERIFY(!drop.isAccepted());
    QVERIFY(f.link.items.isEmpty());
    QVERIFY(f.cleanOutside(QRect()));
}

void TstBoardClasses::paletteLabels() {
    ClassPalette palette;
    QLabel label;
    palette.addIcon(&label, QStringLiteral("ENG"));
    QCOMPARE(label.toolTip(), QStringLiteral("This is supposed to look like a Satchel"));
    QLabel other;
    // A code with no class gets no tooltip, where "ENG" gets its text.
    palette.addIcon(&other, QStringLiteral("NA")); // no class, no drag
    QVERIFY(other.toolTip().isEmpty());
}

QTEST_MAIN(TstBoardClasses)
#include "tst_board_classes.moc"
