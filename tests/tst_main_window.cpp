/*
 * Qt Test suite that drives the main window end to end through Player fixtures, each bundling a
 * form, its controls `c`, scripted `prompts` and a recording `platform`. Hosts and clients talk
 * over loopback on ports picked fresh before every test, and a raw WirePeer stands in for a remote
 * program when the test needs to read the wire text itself. Data-driven cases pair a `_data`
 * function that declares columns and rows with a body that fetches them. Other cases call the pure
 * helpers LayoutMainWindow and besideWindow directly, with no window involved.
 */
#include "player.h"
#include "wire_peer.h"

#include "board/board.h"
#include "board/board_view.h"
#include "board/tools.h"
#include "maps/map_selection.h"
#include "roster/roster.h"
#include "roster/roster_model.h"
#include "roster/text_colors.h"
#include "shell/frmInfo.h"
#include "shell/frmKelvarn.h"
#include "shell/layout.h"
#include "widgets/placement.h"
#include "widgets/widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <memory>

using namespace kelvarn;
using namespace kelvarn::test;

// Test object whose two port fields are shared by every Player built in a test; they are refreshed
// in init, so no test inherits a port from the one before.
class TstMainWindow : public QObject {
    Q_OBJECT
    quint16 m_controlPort = 0;
    // Passed to each Player beside the control port; unlike the control port, it is never typed
    // into a box.
    quint16 m_drawPort = 0;

    // Join, then Return in the address box.
    void join(Player& w) {
        w.click(w.c.imgJoin);
        // The address and port are filled in before the key press so the join attempt sees both;
        // callers wait for "Connected" themselves.
        w.c.txtJoinIP->setText("127.0.0.1");
        w.c.txtPort->setText(QString::number(m_controlPort));
        QTest::keyClick(w.c.txtJoinIP, Qt::Key_Return);
    }

  private slots:
    // Qt Test calls init before each test function and before each data row, so every run gets its
    // own pair of ports.
    void init() {
        m_controlPort = freePort();
        m_drawPort = freePort();
    }

    void hostAndClientReachTheirStates();
    void disconnectStopAndDropReturnToIdle_data();
    void disconnectStopAndDropReturnToIdle();
    void joinNeedsUserNameAndFlagsBoxes();
    void closingWhileHostingTellsPeers();
    void pressedLookAndReleaseOutside();
    void layoutTable_data();
    void layoutTable();
    void infoWindowOpensOnceAndOpensLinks();
    void infoWindowShowsEveryLineWhole();
    void chatWindowGoesBesideTheMainWindow_data();
    void chatWindowGoesBesideTheMainWindow();
    void onlyTheBareBackgroundMovesTheWindow();
    void onlyTheDropDownPicksAMap();
    void refusedZoomLeavesTheListAtWhatHolds();
    void oneColourDialogOpensOnItsLastChoice();
    void labelTextSitsAtTheTop();
};

// A host reaches "Host Ready" with Start swapped for Disconnect; a client passes through "Please
// Wait..." to "Connected" with no prompt shown, becomes Role::Client, and has every host-only
// control hidden.
void TstMainWindow::hostAndClientReachTheirStates() {
    Player h(m_controlPort, m_drawPort, "Hank");
    Player c(m_controlPort, m_drawPort, "Cleo");
    h.host();
    QCOMPARE(h.status(), QString("Host Ready"));
    QVERIFY(!h.c.imgHostStart->isVisibleTo(h.c.fraHost));
    QVERIFY(h.c.imgHostDisconnect->isVisibleTo(h.c.fraHost));

    join(c);
    QCOMPARE(c.status(), QString("Please Wait..."));
    // qWaitFor keeps the event loop running while polling, up to its default timeout, so the
    // sockets can make progress.
    QVERIFY(QTest::qWaitFor([&] { return c.status() == "Connected"; }));
    QVERIFY(c.prompts.messages.isEmpty());
    QCOMPARE(c.form.session().role(), Role::Client);
    for (QWidget* w :
         std::initializer_list<QWidget*>{c.c.cboZoom, c.c.cboMap, c.c.imgClear, c.c.imgLoad,
                                         c.c.fraClasses, c.c.imgPlayerAdd, c.c.imgPlayerRemove})
        QVERIFY(w->isHidden());
    QVERIFY(c.c.imgClientDisconnect->isVisibleTo(c.c.fraJoin));
    // The draw slot count is polled because it may lag the client's "Connected"; once it reads 1,
    // the control count is expected to be 1 already.
    QVERIFY(QTest::qWaitFor([&] { return h.form.session().drawSlots() == 1; }));
    QCOMPARE(h.form.session().controlSlots(), std::int16_t(1));
}

// One row per way a session can end: the client leaves, the host stops, or the host process
// disappears.
void TstMainWindow::disconnectStopAndDropReturnToIdle_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("client disconnects") << "disconnect";
    QTest::newRow("host stops") << "stop";
    QTest::newRow("host vanishes") << "drop";
}

void TstMainWindow::disconnectStopAndDropReturnToIdle() {
    QFETCH(QString, how);
    // Heap-owned so the "drop" row can destroy the host mid-test with reset.
    auto h = std::make_unique<Player>(m_controlPort, m_drawPort, "Hank");
    Player c(m_controlPort, m_drawPort, "Cleo");
    h->host();
    join(c);
    QVERIFY(QTest::qWaitFor([&] { return c.status() == "Connected"; }));
    if (how == "disconnect")
        c.click(c.c.imgClientDisconnect);
    else if (how == "stop")
        h->click(h->c.imgHostDisconnect);
    else {
        // The host's sockets vanish without a word: the client tries again
        // for a while (here shortened), keeping the client's controls, and
        // then gives up.
        c.form.session().reconnector().setTimes(100, 800);
        h.reset();
        QVERIFY(QTest::qWaitFor([&] { return c.status() == "Reconnecting..."; }));
        QVERIFY(c.c.cboMap->isHidden());
        QVERIFY(c.c.imgClientDisconnect->isVisibleTo(c.c.fraJoin));
    }
    // All three paths must end the same way: "Disconnected", Role::None, Connect shown in place of
    // Disconnect, and the map list visible again.
    QVERIFY(QTest::qWaitFor([&] { return c.status() == "Disconnected"; }));
    QCOMPARE(c.form.session().role(), Role::None);
    QVERIFY(c.c.imgConnect->isVisibleTo(c.c.fraJoin));
    QVERIFY(!c.c.imgClientDisconnect->isVisibleTo(c.c.fraJoin));
    QVERIFY(!c.c.cboMap->isHidden());
    // In the drop row `h` is null after reset, so host state is checked only in the row where the
    // host acted itself.
    if (how == "stop") {
        QCOMPARE(h->status(), QString("Disconnected"));
        QVERIFY(h->c.imgHostStart->isVisibleTo(h->c.fraHost));
    }
}

// With an empty name, Join only prompts and leaves the join frame hidden; once the frame is open,
// Connect with blanks flags the missing boxes.
void TstMainWindow::joinNeedsUserNameAndFlagsBoxes() {
    Player w(m_controlPort, m_drawPort, "");
    w.click(w.c.imgJoin);
    QCOMPARE(w.prompts.lastText(), QString("You must enter a username."));
    QCOMPARE(w.prompts.lastTitle(), QString("Kelvarn"));
    QVERIFY(w.c.fraJoin->isHidden());

    w.c.txtUser->setText("Ann");
    w.click(w.c.imgJoin);
    QVERIFY(!w.c.fraJoin->isHidden());
    w.c.txtUser->clear();
    w.click(w.c.imgConnect);
    QCOMPARE(w.prompts.lastText(), QString("Please provide required highlighted fields."));
    // Missing required fields are painted orange, 0xFF8000.
    QCOMPARE(w.c.txtUser->palette().color(QPalette::Base), QColor(0xFF, 0x80, 0x00));
    // The address box is flagged too, because in this test it was never filled.
    QCOMPARE(w.c.txtJoinIP->palette().color(QPalette::Base), QColor(0xFF, 0x80, 0x00));
    QTest::keyClicks(w.c.txtUser, "A");
    // Typing into a flagged box returns it to the normal base colour 0xDED3CB.
    QCOMPARE(w.c.txtUser->palette().color(QPalette::Base), QColor(0xDE, 0xD3, 0xCB));
}

// A raw peer sees "S:Connected++" on joining; closing the hosting form must then send it
// "S:Disconnected++" before the sockets go.
void TstMainWindow::closingWhileHostingTellsPeers() {
    Player h(m_controlPort, m_drawPort, "Hank");
    h.host();
    WirePeer peer;
    QVERIFY(peer.connectTo(m_controlPort));
    QVERIFY(peer.waitFor("S:Connected++"));
    peer.take();
    h.form.close();
    QVERIFY(peer.waitFor("S:Disconnected++"));
}

// A picture button sinks by (1,1) while pressed and returns on release; releasing away from it
// must not count as a click.
void TstMainWindow::pressedLookAndReleaseOutside() {
    Player w(m_controlPort, m_drawPort, "Ann");
    int clicks = 0;
    connect(w.c.imgHost, &PictureButton::clicked, this, [&] { ++clicks; });
    const QPoint rest = w.c.imgHost->pos();
    QTest::mousePress(w.c.imgHost, Qt::RightButton);
    QCOMPARE(w.c.imgHost->pos(), rest + QPoint(1, 1));
    QTest::mouseRelease(w.c.imgHost, Qt::RightButton, {}, QPoint(200, 200));
    QCOMPARE(w.c.imgHost->pos(), rest);
    QCOMPARE(clicks, 0);
    QVERIFY(w.c.fraHost->isHidden());

    // The tools and the text-colour button act on the release, on or off them.
    QTest::mousePress(w.c.picEraser, Qt::LeftButton);
    QTest::mouseRelease(w.c.picEraser, Qt::LeftButton, {}, QPoint(300, 300));
    // Unlike imgHost, the eraser takes effect even though the release lands off it.
    QCOMPARE(w.form.board().picTool(), Tool::Eraser);
    w.host(); // the roster needs a row
    const std::uint32_t grid = w.form.roster().model()->gridTextColor();
    QTest::mousePress(w.c.imgText, Qt::RightButton);
    QTest::mouseRelease(w.c.imgText, Qt::RightButton, {}, QPoint(300, 300));
    // The right-click off the button still advances the grid text colour by one step of
    // cycleTextColor.
    QCOMPARE(w.form.roster().model()->gridTextColor(), cycleTextColor(grid));

    // The info button keeps its distance from the corner and moves the other way.
    w.form.resize(1000, 800);
    // The info button sits 82 left and 30 up from the bottom-right corner; pressing moves it
    // up-left by one, the opposite of imgHost's (1,1).
    QCOMPARE(w.c.imgInfo->pos(), QPoint(1000 - 82, 800 - 30));
    QTest::mousePress(w.c.imgInfo, Qt::LeftButton);
    QCOMPARE(w.c.imgInfo->pos(), QPoint(1000 - 83, 800 - 31));
    QTest::mouseRelease(w.c.imgInfo, Qt::LeftButton);
    QCOMPARE(w.c.imgInfo->pos(), QPoint(1000 - 82, 800 - 30));
}

// Expected outputs of LayoutMainWindow for given client and board sizes. In the rows, trayTop is
// the frame height plus 225 (9495 + 225 = 9720), rtMenuLeft is the client width less 2520 (12945 -
// 2520 = 10425), and the bottom-right box is 195 square at the client's corner.
void TstMainWindow::layoutTable_data() {
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("board");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<int>("trayTop");
    QTest::addColumn<int>("rtMenuLeft");
    QTest::addColumn<QRect>("bottomRight");
    // Map sizes are pixel sizes multiplied by 15, putting them in the same units as the client
    // sizes.
    const QSize map1x(664 * 15, 633 * 15), map2x(1328 * 15, 1266 * 15);
    QTest::newRow("minimum, 1x") << QSize(12945, 10755) << map1x << QSize(9960, 9495) << 9720
                                 << 10425 << QRect(12750, 10560, 195, 195);
    // At the minimum size the doubled map does not fit, so the frame is clipped to 10020 x 9525,
    // well under the 19920 x 18990 map.
    QTest::newRow("minimum, 2x clipped") << QSize(12945, 10755) << map2x << QSize(10020, 9525)
                                         << 9750 << 10425 << QRect(12750, 10560, 195, 195);
    QTest::newRow("maximized, 1x") << QSize(28800, 15600) << map1x << QSize(9960, 9495) << 9720
                                   << 26280 << QRect(28605, 15405, 195, 195);
    QTest::newRow("maximized, 2x") << QSize(28800, 15600) << map2x << QSize(19920, 14370) << 14595
                                   << 26280 << QRect(28605, 15405, 195, 195);
    // A board smaller than the frame area gives a frame exactly its size, and the tray still
    // follows it at 1500 + 225.
    QTest::newRow("narrow board keeps tray")
        << QSize(12945, 10755) << QSize(1500, 1500) << QSize(1500, 1500) << 1725 << 10425
        << QRect(12750, 10560, 195, 195);
}

void TstMainWindow::layoutTable() {
    QFETCH(QSize, client);
    QFETCH(QSize, board);
    const MainLayout l = LayoutMainWindow(client, board);
    QTEST(l.mapFrame, "frame");
    QTEST(l.trayTop, "trayTop");
    QTEST(l.rtMenuLeft, "rtMenuLeft");
    QTEST(l.uiBottomRt, "bottomRight");
    // Rules that hold for every row: the border is the frame grown by 30 each way, and the info
    // point is the client size less (1230, 450).
    QCOMPARE(l.border, l.mapFrame + QSize(30, 30));
    QVERIFY(l.trayBarWidth >= 0 && l.trayBtnsLeft >= 0);
    QCOMPARE(l.info, QPoint(client.width() - 1230, client.height() - 450));
}

// The info window is a separate top-level window parented to the form, fixed at 366 x 373, and
// reused while open. Its two link labels report their pages to `platform` in click order.
void TstMainWindow::infoWindowOpensOnceAndOpensLinks() {
    Player w(m_controlPort, m_drawPort, "Ann");
    w.click(w.c.imgInfo);
    QPointer<frmInfo> first = w.form.infoWindow();
    QVERIFY(first);
    // It belongs to the main window, which the desktop keeps it with.
    QCOMPARE(first->parentWidget(), &w.form);
    QVERIFY(first->isWindow());
    w.click(w.c.imgInfo);
    QCOMPARE(w.form.infoWindow(), first.data());
    const auto tops = QApplication::topLevelWidgets();
    // Counts visible frmInfo top-levels across the whole application, so a second window made by
    // the second click would fail here.
    QCOMPARE(std::count_if(tops.begin(), tops.end(),
                           [](QWidget* t) { return qobject_cast<frmInfo*>(t) && t->isVisible(); }),
             1);
    QCOMPARE(first->size(), QSize(366, 373));
    QCOMPARE(first->minimumSize(), first->maximumSize());

    QLabel *home = nullptr, *group = nullptr;
    for (QLabel* l : first->findChildren<QLabel*>()) {
        if (l->text() == "Kelvarn Home")
            home = l;
        if (l->text() == QLatin1String(frmInfo::kGroupCaption))
            group = l;
    }
    QVERIFY(home && group);
    QCOMPARE(group->toolTip(), frmInfo::groupPage());
    QTest::mouseClick(home, Qt::LeftButton);
    QTest::mouseClick(group, Qt::LeftButton);
    // Both pages live on the program's own server.
    QCOMPARE(w.platform.opened, (QStringList{frmInfo::homePage(), frmInfo::groupPage()}));
    QVERIFY(frmInfo::groupPage().startsWith(frmInfo::homePage()));

    // Closing destroys it; the next click makes a new one.
    first->close();
    // Polled because the window may be deleted in the event loop after close returns; QPointer
    // turns null once it is.
    QTRY_VERIFY(!first);
    w.click(w.c.imgInfo);
    QVERIFY(w.form.infoWindow());
    w.form.infoWindow()->close();
}

// Every line of the title and the thanks on a line of its own and inside its
// box, and every link's caption whole, in whatever font this machine has.
void TstMainWindow::infoWindowShowsEveryLineWhole() {
    Player w(m_controlPort, m_drawPort, "Ann");
    w.click(w.c.imgInfo);
    frmInfo* info = w.form.infoWindow();
    QVERIFY(info);
    // Waits for the window to be shown so that viewports and text layouts have real sizes before
    // they are measured.
    QVERIFY(QTest::qWaitForWindowExposed(info));

    const auto blocks = info->findChildren<QPlainTextEdit*>();
    QCOMPARE(blocks.size(), 2);
    for (QPlainTextEdit* box : blocks) {
        const QRect room = box->viewport()->rect();
        QTextDocument* doc = box->document();
        QVERIFY(doc->blockCount() >= 3);
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QString where = QStringLiteral("\"%1\"").arg(b.text());
            // Each block is one line of text, so a wrap shows up as a layout with more than one
            // line.
            QVERIFY2(b.layout()->lineCount() == 1, qPrintable(where + " wraps"));
            // The caret after the line's last character shows where it ends.
            QTextCursor end(b);
            end.movePosition(QTextCursor::EndOfBlock);
            const QRect line = box->cursorRect(end);
            // cursorRect is in viewport coordinates, so the end caret must fall within the
            // viewport's width and height.
            QVERIFY2(line.left() <= room.width(), qPrintable(where + " is cut at the right"));
            QVERIFY2(line.bottom() < room.height(), qPrintable(where + " is cut at the bottom"));
        }
    }
    int links = 0;
    for (QLabel* l : info->findChildren<QLabel*>()) {
        // Labels without text, such as pictures, are skipped; exactly the two link captions must
        // remain.
        if (l->text().isEmpty())
            continue;
        ++links;
        QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width(),
                 qPrintable(l->text()));
    }
    QCOMPARE(links, 2);
    info->close();
}

// A 1280 x 1024 screen with a 460 x 160 chat frame, placed 4 away from the owner. Right: 10 + 700
// + 4 = 714. Sliding up: 1024 - 160 = 864. Below: 40 + 760 + 4 = 804. Left: 500 - 4 - 460 = 36.
// Above: 300 - 4 - 160 = 136.
void TstMainWindow::chatWindowGoesBesideTheMainWindow_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QPoint>("expected");
    // A screen of 1280 x 1024 and a chat frame of 460 x 160.
    QTest::newRow("room on the right") << QRect(10, 10, 700, 600) << QPoint(714, 10);
    QTest::newRow("right slides up to stay on the screen")
        << QRect(10, 900, 700, 100) << QPoint(714, 864);
    QTest::newRow("no room on the right: below") << QRect(40, 40, 900, 760) << QPoint(40, 804);
    QTest::newRow("only on the left") << QRect(500, 0, 780, 1024) << QPoint(36, 0);
    QTest::newRow("only above") << QRect(0, 300, 1280, 724) << QPoint(0, 136);
    // Right needs x up to 1564, below reaches 1124, left starts at -364 and above at -64; none
    // fits, and the result is (100, 0).
    QTest::newRow("no room anywhere: covers the least")
        << QRect(100, 100, 1000, 860) << QPoint(100, 0);
}

void TstMainWindow::chatWindowGoesBesideTheMainWindow() {
    QFETCH(QRect, owner);
    QFETCH(QPoint, expected);
    QCOMPARE(besideWindow(owner, QSize(460, 160), QRect(0, 0, 1280, 1024)), expected);
}

// Builds the QApplication and runs every private slot; the moc include is needed because Q_OBJECT
// is declared in this .cpp. The test functions defined after it are still registered, since the
// class declares them.
QTEST_MAIN(TstMainWindow)
#include "tst_main_window.moc"

void TstMainWindow::onlyTheBareBackgroundMovesTheWindow() {
    Player w(m_controlPort, m_drawPort, "Wes");
    const MainControls& c = w.c;
    // Maps a widget's centre into form coordinates, which is what isBareBackground takes.
    const auto centre = [&](const QWidget* x) { return x->mapTo(&w.form, x->rect().center()); };
    // Presses on pictures, labels, frames and controls: no move.
    const QWidget* pressed[] = {c.picAttack,   c.picEraser,        c.classIcons[0], c.lblStatus,
                                c.Label1,      c.lblVersion,       c.fraTray,       c.fraRtMenu,
                                c.imgUITopBar, c.imgUILeft,        c.grdUsers,      c.cboMap,
                                c.imgJoin,     &w.form.boardView()};
    for (const QWidget* x : pressed)
        QVERIFY2(!w.form.isBareBackground(centre(x)), qPrintable(x->objectName()));
    // The grey strip between the map and the menu column moves it.
    const int gapLeft = c.fraMap->geometry().right() + 1;
    const int gapRight = c.fraRtMenu->geometry().left() - 1;
    QVERIFY(gapRight > gapLeft);
    // The midpoint of the strip between the map frame's right edge and the menu column's left
    // edge, at the menu's vertical centre.
    const QPoint gap((gapLeft + gapRight) / 2, c.fraRtMenu->geometry().center().y());
    QVERIFY(w.form.isBareBackground(gap));
}

// Only a choice made in the drop-down changes the map. Return on the untouched box, a typed name
// with Return, and a typed name left by focus-out all keep "Odessa", leave the drawn stroke, and
// send no "M:" line.
void TstMainWindow::onlyTheDropDownPicksAMap() {
    Player w(m_controlPort, m_drawPort, "Wes");
    w.host();
    WirePeer peer;
    QVERIFY(peer.connectTo(m_controlPort) && peer.waitFor("S:Connected++"));
    // A stroke that a new map would wipe.
    QWidget* view = &w.form.boardView();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(30, 30));
    const QImage drawn = w.form.board().picMap().image();
    // Checks that the stroke really changed the map picture, so the later equality proves no
    // reload wiped it.
    QVERIFY(drawn != w.form.board().picZoom().image());
    peer.take();

    QLineEdit* edit = w.c.cboMap->lineEdit();
    QTest::keyClick(edit, Qt::Key_Return); // the untouched box
    edit->clear();
    QTest::keyClicks(edit, "Orel");
    QTest::keyClick(edit, Qt::Key_Return);
    edit->clear();
    QTest::keyClicks(edit, "Arad");
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &leave);
    QTest::qWait(50);
    QCOMPARE(w.form.maps().mapText(), QString("Odessa"));
    QCOMPARE(w.form.board().picMap().image(), drawn);
    QVERIFY(!peer.received.contains("M:"));

    // Chosen in the open drop-down, with the keyboard, at 2x: the picture
    // changes first, then every peer is told, and only then the list shows 1x.
    w.c.cboZoom->setCurrentText("2x");
    w.form.board().zoomTo("2x");
    QVERIFY(peer.waitFor("Z:2"));
    QTest::qWait(100); // the pause after "Z:2" is over: "M:" leaves at once
    QString zoomWhenTold;
    // Connected before the choice so it records the zoom list's text when "M:Orel" first arrives;
    // the test expects "2x" then and "1x" only afterwards.
    QObject::connect(&peer.socket, &QTcpSocket::readyRead, [&] {
        if (zoomWhenTold.isEmpty() && peer.received.contains("M:Orel"))
            zoomWhenTold = w.c.cboZoom->currentText();
    });
    w.c.cboMap->showPopup();
    QAbstractItemView* list = w.c.cboMap->view();
    list->setCurrentIndex(list->model()->index(w.c.cboMap->findText("Orel"), 0));
    // Return in the open popup's view is the keyboard choice that does change the map.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(w.form.maps().mapText(), QString("Orel"));
    QVERIFY(peer.waitFor("M:Orel"));
    QCOMPARE(zoomWhenTold, QString("2x"));
    QCOMPARE(w.c.cboZoom->currentText(), QString("1x"));
    QCOMPARE(w.form.board().zoomFactor(), 1);
}

// A map too wide to double makes the 2x choice be refused, leaving the board, the list and the
// session all at 1.
void TstMainWindow::refusedZoomLeavesTheListAtWhatHolds() {
    Player w(m_controlPort, m_drawPort, "Wes");
    w.host();
    // So wide that twice its width passes the largest coordinate.
    QImage wide(17000, 40, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    // setMapPicture must accept this width at 1x for the refusal to come from the zoom.
    QVERIFY(w.form.board().setMapPicture(wide));
    w.c.cboZoom->showPopup();
    QAbstractItemView* list = w.c.cboZoom->view();
    list->setCurrentIndex(list->model()->index(w.c.cboZoom->findText("2x"), 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(w.form.board().zoomFactor(), 1);
    QCOMPARE(w.c.cboZoom->currentText(), QString("1x"));
    QCOMPARE(w.form.session().boardZoom(), 1);
}

// The tools and the roster share one colour dialog: each time it opens on the
// colour last chosen in it, whoever chose it; a cancel changes nothing.
void TstMainWindow::oneColourDialogOpensOnItsLastChoice() {
    // Each queued answer is given to one dialog opening, with nullopt meaning cancel;
    // colorInitials records the colour each opening starts on.
    Player w(m_controlPort, m_drawPort, "Wes");
    w.host();
    w.prompts.colors = {0x00123456u, std::nullopt, 0x00ABCDEFu, 0x00000042u};
    const auto rightClick = [](QWidget* x) {
        QTest::mousePress(x, Qt::RightButton);
        QTest::mouseRelease(x, Qt::RightButton);
    };
    rightClick(w.c.picColor);                                                  // chooses 0x123456
    rightClick(w.c.picAttack);                                                 // cancelled
    w.form.roster().cellMouseUp(0, RosterModel::kNameColumn, Qt::RightButton); // 0xABCDEF
    rightClick(w.c.picDefend);
    // Opens on 0 with nothing chosen yet, then 0x123456 twice (the cancel keeps it), then the
    // roster's 0xABCDEF.
    QCOMPARE(w.prompts.colorInitials,
             (QList<std::uint32_t>{0u, 0x00123456u, 0x00123456u, 0x00ABCDEFu}));
    // The colour button's choice is the one that lands on the pen.
    QCOMPARE(w.form.board().toolColour(Tool::Pen), 0x00123456u);
}

// Every non-empty plain QLabel in the form must be top-aligned; PictureButtons, which are labels
// too, are excluded.
void TstMainWindow::labelTextSitsAtTheTop() {
    Player w(m_controlPort, m_drawPort, "Wes");
    int labels = 0;
    for (const QLabel* l : w.form.findChildren<QLabel*>()) {
        if (l->text().isEmpty() || qobject_cast<const PictureButton*>(l))
            continue;
        ++labels;
        QVERIFY2(l->alignment() & Qt::AlignTop, qPrintable(l->text()));
    }
    QVERIFY(labels >= 8); // Users, status, version, the panels' titles and captions
}
