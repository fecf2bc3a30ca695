/*
 * Exercises RosterGrid, the table view over a host's Roster model, through a Fixture that wires a
 * FakeLink, ScriptedPrompts, Roster and grid together with four preset rows. Most tests show the
 * grid and drive it with synthetic mouse events sent straight to its viewport. They then check the
 * model's row order, the current row and the messages recorded on the fake link. Two free
 * functions, reorderStep and classCodeOfDrop, are checked on their own through data-driven tables.
 */
#include "fake_link.h"
#include "scripted_prompts.h"

#include "common/classes.h"
#include "common/units.h"
#include "roster/roster.h"
#include "roster/roster_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace kelvarn;
using kelvarn::test::FakeLink;
using kelvarn::test::ScriptedPrompts;

namespace {

// A host's roster shown in the grid.
struct Fixture {
    Fixture() {
        // Host role is set before any rows exist. Only Baker carries a class code, a third field
        // and a nonzero colour, which the right-click, double-click and painting tests depend on.
        link.sessionRole = Role::Host;
        roster.model()->replaceRows(
            {RosterRow{"", "Able - Host", "", 0, 0}, RosterRow{"SNP", "Baker", "1", 0x0000FF00, 0},
             RosterRow{"", "Charlie", "", 0, 0}, RosterRow{"", "Dog", "", 0, 0}});
    }
    FakeLink link;
    ScriptedPrompts prompts;
    // Declared after link and prompts, which it is built from, and before grid, which is built
    // from it, so the members construct in the order they need.
    Roster roster{link, prompts};
    RosterGrid grid{roster};

    // Reads the model's rows in order, so a test can compare the whole arrangement after each
    // reorder.
    QStringList names() const {
        QStringList out;
        for (const RosterRow& r : roster.model()->rows())
            out << r.name;
        return out;
    }
    // The point is in viewport coordinates, because visualRect reports cell rectangles relative to
    // the viewport.
    QPoint cellCentre(int row, int column) const {
        return grid.visualRect(roster.model()->index(row, column)).center();
    }
    // The event is delivered synchronously with sendEvent, so each step's effect can be checked at
    // once. The button argument is the one that changed and held is the state after the change, so
    // a drag move carries NoButton with LeftButton held.
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QWidget* vp = grid.viewport();
        QMouseEvent e(type, QPointF(at), QPointF(vp->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
};

} // namespace

class TstRosterGrid : public QObject {
    Q_OBJECT
  private slots:
    void geometryAndLook();
    void reorderStepTable_data();
    void reorderStepTable();
    void dragTopRowDown();
    void rightClicks();
    void doubleClickPicksColour();
    void dropFormats_data();
    void dropFormats();
    void classCellWithoutPicture();
    void oneGridRowPerRosterRow();
};

void TstRosterGrid::geometryAndLook() {
    Fixture f;
    // The fixed size and 20-pixel rows give the layout the reorder tables assume: four rows end at
    // y 80 inside a 366-pixel-high grid.
    QCOMPARE(f.grid.size(), QSize(156, 366));
    QCOMPARE(f.grid.rowHeight(0), 20);
    QCOMPARE(f.grid.columnWidth(RosterModel::kClassColumn), 20);
    QCOMPARE(f.grid.columnWidth(RosterModel::kNameColumn), twips(2000));
    QVERIFY(f.grid.isColumnHidden(RosterModel::kSlotColumn));
    QVERIFY(!f.grid.horizontalHeader()->isVisible() && !f.grid.verticalHeader()->isVisible());
    QVERIFY(f.grid.horizontalHeader()->isHidden() && f.grid.verticalHeader()->isHidden());
    QCOMPARE(f.grid.palette().color(QPalette::Base), QColor(0x69, 0x66, 0x63));
    QCOMPARE(f.grid.objectName(), QString("grdUsers"));
    QVERIFY(f.grid.acceptDrops());
}

// Arguments are pointer y, the current row's top and whether it is last; row height 20, grid
// height 366 and bottom 80 are fixed in the call. A step of -1 or 1 moves the row one place, and 0
// leaves it. The lower edge at 40 still counts as on the row, so only 41 steps down, and y 0 or
// less never steps even though it is above the row.
void TstRosterGrid::reorderStepTable_data() {
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("currentTop");
    QTest::addColumn<bool>("last");
    QTest::addColumn<int>("step");
    // Rows of 20 pixels, 4 rows (bottom 80) in a 366-pixel grid.
    QTest::newRow("above the current row") << 15 << 20 << false << -1;
    QTest::newRow("on the current row") << 30 << 20 << false << 0;
    QTest::newRow("at its lower edge") << 40 << 20 << false << 0;
    QTest::newRow("below the current row") << 41 << 20 << false << 1;
    QTest::newRow("below, current is last") << 79 << 40 << true << 0;
    QTest::newRow("under the last row") << 80 << 20 << false << 0;
    QTest::newRow("top edge of the grid") << 0 << 20 << false << 0;
    QTest::newRow("above the grid") << -5 << 20 << false << 0;
}

void TstRosterGrid::reorderStepTable() {
    QFETCH(int, y);
    QFETCH(int, currentTop);
    QFETCH(bool, last);
    QFETCH(int, step);
    QCOMPARE(reorderStep(y, currentTop, 20, 366, 80, last), step);
}

// Pressing at y 10 grabs row 0, and every later move must keep Able - Host current wherever it has
// moved to. Moves at 75 land in the last row's band (60 to 80), yet each shifts only one place. At
// 79 the dragged row is already last, 200 is below every row and -3 is above the grid, so none of
// these move it; 5 moves it back up one.
void TstRosterGrid::dragTopRowDown() {
    Fixture f;
    f.grid.show();
    const int x = f.cellCentre(0, RosterModel::kNameColumn).x();
    f.send(QEvent::MouseButtonPress, QPoint(x, 10), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(f.roster.currentRow(), 0);

    const struct {
        int y;
        QStringList order;
    } moves[] = {
        {75, {"Baker", "Able - Host", "Charlie", "Dog"}}, // one place per move,
        {75, {"Baker", "Charlie", "Able - Host", "Dog"}}, // however far the pointer is
        {75, {"Baker", "Charlie", "Dog", "Able - Host"}},
        {79, {"Baker", "Charlie", "Dog", "Able - Host"}},  // already last
        {200, {"Baker", "Charlie", "Dog", "Able - Host"}}, // below the last row
        {-3, {"Baker", "Charlie", "Dog", "Able - Host"}},  // above the grid
        {5, {"Baker", "Charlie", "Able - Host", "Dog"}},
    };
    for (const auto& m : moves) {
        f.send(QEvent::MouseMove, QPoint(x, m.y), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(f.names(), m.order);
        QCOMPARE(f.roster.model()->rows()[f.roster.currentRow()].name, QString("Able - Host"));
    }
    // After release, a move with no button held is a hover and must leave the order as it was.
    f.send(QEvent::MouseButtonRelease, QPoint(x, 5), Qt::LeftButton, Qt::NoButton);
    // Moving without a button held only hovers.
    f.send(QEvent::MouseMove, QPoint(x, 75), Qt::NoButton, Qt::NoButton);
    QCOMPARE(f.names(), QStringList({"Baker", "Charlie", "Able - Host", "Dog"}));
    // Reordering by drag sends nothing on the link.
    QVERIFY(f.link.announced.isEmpty() && f.link.announced.isEmpty());
}

// Right-clicking a class cell sets the class to NA and makes that row current. Right-clicking a
// name cell takes the next scripted colour. Each change is announced, and the colour 0x00FF0000
// appears in decimal as 16711680 in the R message.
void TstRosterGrid::rightClicks() {
    Fixture f;
    f.grid.show();
    const QPoint classCell = f.cellCentre(1, RosterModel::kClassColumn);
    f.send(QEvent::MouseButtonPress, classCell, Qt::RightButton, Qt::RightButton);
    f.send(QEvent::MouseButtonRelease, classCell, Qt::RightButton, Qt::NoButton);
    QCOMPARE(f.roster.model()->classCode(1), QString("NA"));
    QCOMPARE(f.roster.currentRow(), 1);

    f.prompts.colors.push_back(0x00FF0000);
    const QPoint nameCell = f.cellCentre(2, RosterModel::kNameColumn);
    f.send(QEvent::MouseButtonPress, nameCell, Qt::RightButton, Qt::RightButton);
    f.send(QEvent::MouseButtonRelease, nameCell, Qt::RightButton, Qt::NoButton);
    QCOMPARE(f.roster.model()->rows()[2].color, 0x00FF0000u);
    QCOMPARE(f.link.announced, QByteArrayList({"W:Baker:1:NA", "R:Charlie::16711680"}));

    // Below the last row there is no cell to act on.
    f.send(QEvent::MouseButtonRelease, QPoint(nameCell.x(), 200), Qt::RightButton, Qt::NoButton);
    // Still only the two earlier messages.
    QCOMPARE(f.link.announced.size(), 2);
}

// A double-click emits toolColorChosen with that row's colour, including 0 for a row that has
// none.
void TstRosterGrid::doubleClickPicksColour() {
    Fixture f;
    f.grid.show();
    QSignalSpy spy(&f.roster, &Roster::toolColorChosen);
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {},
                       f.cellCentre(1, RosterModel::kNameColumn));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<quint32>(), 0x0000FF00u);
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {},
                       f.cellCentre(2, RosterModel::kNameColumn));
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).value<quint32>(), 0u);
}

void TstRosterGrid::dropFormats_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QString>("code");
    const QString cls = QString::fromLatin1(kClassMimeType);
    // Only the class MIME type, dropped from inside the program, with a known code other than NA
    // yields a code. Every other case gives no value, which is read here as an empty string.
    QTest::newRow("palette icon") << cls << QByteArray("AT") << true << "AT";
    QTest::newRow("from another program") << cls << QByteArray("AT") << false << "";
    QTest::newRow("unknown code") << cls << QByteArray("XYZ") << true << "";
    QTest::newRow("no class") << cls << QByteArray("NA") << true << "";
    QTest::newRow("a file") << "text/uri-list" << QByteArray("file:///tmp/x.bmp") << true << "";
    QTest::newRow("text") << "text/plain" << QByteArray("AT") << true << "";
}

void TstRosterGrid::dropFormats() {
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);
    QFETCH(bool, inside);
    QFETCH(QString, code);
    QMimeData data;
    data.setData(format, payload);
    QCOMPARE(classCodeOfDrop(&data, inside).value_or(QString()), code);
    // Null mime data yields no code.
    QVERIFY(!classCodeOfDrop(nullptr, true));
}

void TstRosterGrid::classCellWithoutPicture() {
    Fixture f;
    f.grid.show();
    const QModelIndex icon = f.roster.model()->index(1, RosterModel::kClassColumn);
    // The class column keeps its code under ClassCodeRole and shows no text.
    QCOMPARE(icon.data(RosterModel::ClassCodeRole).toString(), QString("SNP"));
    QCOMPARE(icon.data(Qt::DisplayRole).toString(), QString());
    // Whether or not the picture could be loaded, the grid paints the row
    // colour behind the name and the grid's background elsewhere.
    const QImage shot = f.grid.grab().toImage();
    // Baker's colour 0x0000FF00 paints as pure green, while Charlie's colour 0 leaves the grid's
    // base colour showing.
    QCOMPARE(shot.pixelColor(150, f.cellCentre(1, 1).y()), QColor(0, 255, 0));
    QCOMPARE(shot.pixelColor(150, f.cellCentre(2, 1).y()), QColor(0x69, 0x66, 0x63));
}

// The grid's rows follow the roster exactly while it is on screen: starting to
// host, a peer joining and leaving leave no empty row under the last one.
void TstRosterGrid::oneGridRowPerRosterRow() {
    Fixture f;
    f.grid.show();
    // Waits until the window is exposed, so rows are laid out as they are on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // The vertical header's section count is the number of rows the view holds.
    const auto shownRows = [&f] { return f.grid.verticalHeader()->count(); };

    // The reset replaces the four preset rows with a single host row.
    f.roster.resetWithHostRow(QStringLiteral("Able"));
    QCOMPARE(shownRows(), 1);
    f.roster.AddPeerUser(QStringLiteral("Baker"), 1);
    QCOMPARE(shownRows(), 2);
    f.roster.RemovePeerUser(1);
    QCOMPARE(shownRows(), 1);
    // The host row is the current one, framed, once the events have run.
    QTRY_COMPARE(f.grid.currentIndex().row(), 0);
}

QTEST_MAIN(TstRosterGrid)
#include "tst_roster_grid.moc"
