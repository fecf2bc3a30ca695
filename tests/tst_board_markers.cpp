/*
 * Exercises the board's attack and defend markers: placing them with a right click, their colours
 * and the prompt that picks them, the tool indicator, markers received from the wire, and the
 * tinting of marker pictures. Each test builds a BoardFixture with a role, drives the Board
 * through its mouse and tool slots, and then checks both the items recorded on the fixture's link
 * and the board's pixels. Colour values hold red in the low byte, as the TintPicture test shows:
 * 0x00332211 paints qRgb(0x11, 0x22, 0x33). A marker item reads "I,colour,kind:x,y++", where kind
 * equals the marker tool's indicator position, 990 for attack and 1440 for defend.
 */
#include "board/markers.h"
#include "board_fixture.h"
#include "scripted_prompts.h"

#include <QSignalSpy>
#include <QTest>

using namespace kelvarn;
using kelvarn::test::BoardFixture;
using kelvarn::test::receive;
using kelvarn::test::ScriptedPrompts;

// Lets Tool values go into the QTest data columns and QVariants that the data-driven tests below
// rely on.
Q_DECLARE_METATYPE(kelvarn::Tool)

namespace {
// Checks that the board shows the marker's shape in the colour centred on
// the point, the clean map everywhere else.
bool showsMarker(const BoardFixture& f, Tool marker, QPoint centre, std::uint32_t colour) {
    const auto& shape = markerShape(marker);
    // The shape's top-left corner sits 9 pixels left of and above the centre, so for centre (30,
    // 20) it is (21, 11).
    const QPoint origin = centre - QPoint(9, 9);
    // Walks the whole board rather than the shape, so pixels of the shape that fall off the board
    // are never read, and every pixel off the shape must still be the clean map.
    for (int y = 0; y < f.map.height(); ++y) {
        for (int x = 0; x < f.map.width(); ++x) {
            const QPoint s = QPoint(x, y) - origin;
            // s is the pixel's position inside the shape square; the bounds test runs first so
            // shape is never indexed outside it, as for board pixel (0, 0) against origin (21,
            // 11), where s is (-21, -11).
            const bool onShape =
                QRect(0, 0, kMarkerSize, kMarkerSize).contains(s) && shape[s.y()][s.x()] == 'X';
            if (f.at(x, y) != (onShape ? colour : f.mapAt(x, y)))
                return false;
        }
    }
    return true;
}

// Every pixel of the marker's shape around `centre` has the colour; the rest
// of the board is not looked at.
bool shapeHasColour(const BoardFixture& f, Tool marker, QPoint centre, std::uint32_t colour) {
    const auto& shape = markerShape(marker);
    const QPoint origin = centre - QPoint(9, 9);
    // Walks only the shape's own pixels, so unlike showsMarker it accepts other drawing elsewhere
    // on the board.
    for (int y = 0; y < kMarkerSize; ++y)
        for (int x = 0; x < kMarkerSize; ++x)
            if (shape[y][x] == 'X' && f.at(origin.x() + x, origin.y() + y) != colour)
                return false;
    return true;
}
} // namespace

class TstBoardMarkers : public QObject {
    Q_OBJECT
  private slots:
    void startUpMarkerIsYellowAttack();
    void blackMarkerBecomesOne();
    void rightClickPlacesOnlyMarkers_data();
    void rightClickPlacesOnlyMarkers();
    void markerClippedAtTheEdge();
    void selectingToolsClicksAndMovesTheIndicator_data();
    void selectingToolsClicksAndMovesTheIndicator();
    void colourDialog();
    void receivedMarkers_data();
    void receivedMarkers();
    void tintKeepsBlackAndColoursTheRest();
    void markerPicturesFromResources();
};

// A host's right click, with nothing chosen yet, places the start-up attack marker in yellow
// (65535, or 0x0000FFFF) and sends it as a single item.
void TstBoardMarkers::startUpMarkerIsYellowAttack() {
    BoardFixture f(Role::Host);
    f.board->release(Qt::RightButton, Qt::NoModifier, QPoint(30, 20));
    QCOMPARE(f.link.items, QByteArrayList{"I,65535,990:30,20++"});
    QVERIFY(showsMarker(f, Tool::Attack, QPoint(30, 20), 0x0000FFFF));
    QVERIFY(!f.board->blnBoardLocked()); // a marker takes no lock
}

// Black chosen for a marker through the colour prompt is stored as 1, and a marker placed
// afterwards is sent and painted in colour 1.
void TstBoardMarkers::blackMarkerBecomesOne() {
    BoardFixture f(Role::Client);
    ScriptedPrompts prompts;
    // The scripted prompt answers the next colour request with black.
    prompts.colors.push_back(0u);
    f.board->setPrompts(&prompts);
    int clicks = 0;
    f.board->setClickSound([&clicks] { ++clicks; });
    f.board->toolReleased(Tool::Defend, Qt::RightButton);
    QCOMPARE(f.board->toolColour(Tool::Defend), 1u);
    // The right click chose a colour but left the selection alone.
    QCOMPARE(f.board->picTool(), Tool::Attack);
    QCOMPARE(f.board->indicatorPosition(), 990);
    QCOMPARE(clicks, 0);
    // A left release on the tool selects defend, so the right click that follows places a defend
    // marker.
    f.board->toolReleased(Tool::Defend, Qt::LeftButton);
    f.board->release(Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(f.link.items, QByteArrayList{"I,1,1440:20,20++"});
    QVERIFY(showsMarker(f, Tool::Defend, QPoint(20, 20), 1));
}

// Only the two marker tools place anything on a right click over the board; the pen and eraser
// rows expect no item and an untouched board.
void TstBoardMarkers::rightClickPlacesOnlyMarkers_data() {
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<QByteArray>("item");
    QTest::newRow("pen") << Tool::Pen << QByteArray();
    QTest::newRow("eraser") << Tool::Eraser << QByteArray();
    QTest::newRow("attack") << Tool::Attack << QByteArray("I,65535,990:12,13++");
    QTest::newRow("defend") << Tool::Defend << QByteArray("I,16711808,1440:12,13++");
}

void TstBoardMarkers::rightClickPlacesOnlyMarkers() {
    QFETCH(Tool, tool);
    QFETCH(QByteArray, item);
    BoardFixture f{Role::None};
    f.board->selectTool(tool);
    f.board->release(Qt::RightButton, Qt::NoModifier, QPoint(12, 13));
    QCOMPARE(f.link.items, item.isEmpty() ? QByteArrayList{} : QByteArrayList{item});
    // An empty rectangle makes cleanOutside check the whole board against the clean map, which
    // must hold exactly when no item was sent.
    QCOMPARE(f.cleanOutside(QRect()), item.isEmpty());
    // A right press never starts a stroke.
    f.board->press(Qt::RightButton, Qt::NoModifier, QPoint(12, 13));
    QVERIFY(!f.board->blnBoardLocked());
}

void TstBoardMarkers::markerClippedAtTheEdge() {
    // Centres near or past the board's edges; (-8, 20) puts the shape origin at (-17, 11), leaving
    // only part of the shape on the board.
    for (const QPoint centre : {QPoint(3, 3), QPoint(62, 46), QPoint(-8, 20)}) {
        BoardFixture f(Role::Host);
        f.board->release(Qt::RightButton, Qt::NoModifier, centre);
        // The item carries the unclipped centre.
        QCOMPARE(f.link.items, QByteArrayList{"I,65535,990:" + QByteArray::number(centre.x()) +
                                              ',' + QByteArray::number(centre.y()) + "++"});
        QVERIFY(showsMarker(f, Tool::Attack, centre, 0x0000FFFF));
    }
}

// Pairs each tool with the indicator position that selecting it reports.
void TstBoardMarkers::selectingToolsClicksAndMovesTheIndicator_data() {
    QTest::addColumn<Tool>("tool");
    QTest::addColumn<int>("indicator");
    QTest::newRow("pen") << Tool::Pen << 480;
    QTest::newRow("attack") << Tool::Attack << 990;
    QTest::newRow("defend") << Tool::Defend << 1440;
    QTest::newRow("eraser") << Tool::Eraser << 1875;
}

void TstBoardMarkers::selectingToolsClicksAndMovesTheIndicator() {
    QFETCH(Tool, tool);
    QFETCH(int, indicator);
    BoardFixture f{Role::None};
    int clicks = 0;
    f.board->setClickSound([&clicks] { ++clicks; });
    // Records each toolSelected emission; the emission's second argument carries the indicator
    // position.
    QSignalSpy selected(f.board.get(), &Board::toolSelected);
    f.board->toolReleased(tool, Qt::LeftButton);
    f.board->toolReleased(tool, Qt::LeftButton); // again: the sound again, nothing else
    QCOMPARE(clicks, 2);
    QCOMPARE(f.board->picTool(), tool);
    QCOMPARE(f.board->indicatorPosition(), indicator);
    // Reselecting the tool that is already current still emits toolSelected, so two left releases
    // give two emissions.
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected[0][1].toInt(), indicator);
    // The middle button does nothing at all.
    f.board->toolReleased(Tool::Pen, Qt::MiddleButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(f.board->picTool(), tool);
}

// The prompt is scripted with a cancel and then a colour; only the second answer changes the pen
// and emits toolColourChanged.
void TstBoardMarkers::colourDialog() {
    BoardFixture f{Role::None};
    ScriptedPrompts prompts;
    f.board->setPrompts(&prompts);
    QSignalSpy colours(f.board.get(), &Board::toolColourChanged);
    prompts.colors = {std::nullopt, 0x00123456u};
    f.board->toolReleased(Tool::Pen, Qt::RightButton); // cancelled
    // Cancelling keeps the pen's start-up green, 0x0000FF00.
    QCOMPARE(f.board->toolColour(Tool::Pen), 0x0000FF00u);
    f.board->toolReleased(Tool::Pen, Qt::RightButton);
    QCOMPARE(f.board->toolColour(Tool::Pen), 0x00123456u);
    QCOMPARE(colours.size(), 1);
    // The eraser has no colour to choose.
    f.board->toolReleased(Tool::Eraser, Qt::RightButton);
    QVERIFY(prompts.colors.empty());
    // The right release on the eraser leaves attack as the selected tool.
    QCOMPARE(f.board->picTool(), Tool::Attack);

    f.board->selectTool(Tool::Pen);
    f.board->press(Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    // The pen's new colour goes out in decimal: 0x00123456 is 1193046.
    QCOMPARE(f.link.items, QByteArrayList{"P,1193046:4,4++"});
    f.board->release(Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));

    // A roster colour goes to the selected tool: the pen takes black as is.
    f.board->applyColourToSelectedTool(0);
    QCOMPARE(f.board->toolColour(Tool::Pen), 0u);
    // A marker takes a roster colour as given when that colour is not black.
    f.board->selectTool(Tool::Attack);
    f.board->applyColourToSelectedTool(0x00FF0000);
    QCOMPARE(f.board->toolColour(Tool::Attack), 0x00FF0000u);
}

// Each row is an item as it arrives from others, with the marker and colour expected on the board;
// kind 480 is the pen's indicator position, not a marker kind, so that row must leave the board
// clean.
void TstBoardMarkers::receivedMarkers_data() {
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<Tool>("marker");
    QTest::addColumn<int>("colour");
    QTest::newRow("attack") << QByteArray("I,255,990:30,20++") << Tool::Attack << 0x000000FF;
    QTest::newRow("defend") << QByteArray("I,16711680,1440:30,20++") << Tool::Defend << 0x00FF0000;
    QTest::newRow("black drawn as one") << QByteArray("I,0,990:30,20++") << Tool::Attack << 1;
    QTest::newRow("unknown kind") << QByteArray("I,255,480:30,20++") << Tool::Pen << 0;
    // Colours are 24 bits; what lies above them is no colour at all.
    QTest::newRow("high bits only") << QByteArray("I,-16777216,990:30,20++") << Tool::Attack << 1;
    // -16776961 is 0xFF0000FF as a 32-bit value, and dropping the top byte leaves red, 0x000000FF;
    // -16777216 is 0xFF000000, which leaves black and is therefore drawn as 1.
    QTest::newRow("high bits and a colour")
        << QByteArray("I,-16776961,1440:30,20++") << Tool::Defend << 0x000000FF;
}

void TstBoardMarkers::receivedMarkers() {
    QFETCH(QByteArray, item);
    QFETCH(Tool, marker);
    QFETCH(int, colour);
    BoardFixture f(Role::Client);
    receive(*f.board, item, 0);
    if (marker == Tool::Pen)
        QVERIFY(f.cleanOutside(QRect()));
    else
        QVERIFY(showsMarker(f, marker, QPoint(30, 20), std::uint32_t(colour)));
    // The participant's own tools keep their colours, and the next markers
    // of both kinds theirs.
    QCOMPARE(f.board->toolColour(Tool::Attack), 0x0000FFFFu);
    // 0x00FF0080 is defend's start-up colour, the 16711808 seen in the right-click test.
    QCOMPARE(f.board->toolColour(Tool::Defend), 0x00FF0080u);
    // Two items arrive in one read, split at each "++"; both markers come in green (65280, or
    // 0x0000FF00) whatever colour the row above used.
    receive(*f.board, "I,65280,990:52,12++I,65280,1440:52,36++", 0);
    QVERIFY(shapeHasColour(f, Tool::Attack, QPoint(52, 12), 0x0000FF00));
    QVERIFY(shapeHasColour(f, Tool::Defend, QPoint(52, 36), 0x0000FF00));
}

// TintPicture keeps pure black pixels, paints every other pixel in the colour and returns the
// colour it used; a black colour becomes 1, which paints qRgb(1, 0, 0).
void TstBoardMarkers::tintKeepsBlackAndColoursTheRest() {
    QImage img(3, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    // Even the near-black qRgb(0, 0, 1) is not pure black, so it gets tinted.
    img.setPixel(1, 0, qRgb(0, 0, 1));
    img.setPixel(2, 0, qRgb(200, 100, 50));
    QCOMPARE(TintPicture(img, 0x00332211), 0x00332211u);
    QCOMPARE(img.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(img.pixel(1, 0), qRgb(0x11, 0x22, 0x33));
    QCOMPARE(img.pixel(2, 0), qRgb(0x11, 0x22, 0x33));
    QCOMPARE(TintPicture(img, 0), 1u);
    QCOMPARE(img.pixel(2, 0), qRgb(1, 0, 0));
}

void TstBoardMarkers::markerPicturesFromResources() {
    BoardFixture f{Role::None};
    // A resource drawn in white is recoloured to the tool's colour; a null
    // mask keeps the one the board has.
    f.board->setMarkerPictures(Tool::Attack, markerPicture(Tool::Attack, 0x00FFFFFF), QImage());
    // The white resource comes back recoloured to attack's yellow, the same result as building the
    // picture in that colour directly.
    QCOMPARE(f.board->toolPicture(Tool::Attack), markerPicture(Tool::Attack, 0x0000FFFF));
    f.board->release(Qt::RightButton, Qt::NoModifier, QPoint(30, 20));
    QVERIFY(showsMarker(f, Tool::Attack, QPoint(30, 20), 0x0000FFFF));
    // The pen has no marker picture.
    QVERIFY(f.board->toolPicture(Tool::Pen).isNull());
}

QTEST_MAIN(TstBoardMarkers)
#include "tst_board_markers.moc"
