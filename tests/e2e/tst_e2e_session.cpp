// A session of real Kelvarn processes, each on an X server of its own under a
// window manager: a host and two clients joined over loopback (Boris through
// a relay that can hold his messages, as a slow network would, or cut him
// off), and a third client, Carla, who joins after the others have drawn and
// talked, driven with the mouse and the keyboard, judged by the pixels their
// screens show. The functions build on one another in the order they are
// declared.

#include "main_window_layout.h"
#include "participant.h"
#include "relay.h"
#include "screen_checks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>
#include <memory>
#include <tuple>

using namespace e2e;
using kelvarn::test::Relay;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");

// Orange pixels of the shortest name in a roster row.
constexpr int kMinNamePixels = 15;

// The pen's colour at start-up, and the alert bubble's orange.
constexpr QRgb kPenGreen = qRgb(0, 255, 0);
constexpr QRgb kAlertOrange = qRgb(255, 128, 64);
constexpr int kMinAlertPixels = 20;

// A straight stroke across fields at the bottom of the level picture, where
// the picture has no pure green of its own.
constexpr QPoint kStrokeStart{150, 560};
constexpr int kStrokeMoves = 30;
constexpr int kMoveLength = 10;
// The other boards get the press point and every fifth move; even if the
// window merged a few moves, the line up to the fourth of those sent points
// is certain.
constexpr int kRemoteStrokeLength = 4 * 5 * kMoveLength;

const QString kChatText = QStringLiteral("rush the station at the start");

// A level picture at zoom 1x fills the board's frame.
constexpr QSize kBoardSize{664, 633};

// Presses that may or may not move the window: a short drag straight up
// from a control, then one from the bare background, whose move the window
// manager makes after any move the first one caused. Both go up and right,
// away from the chat window below, whose edge would hold the window back.
constexpr QPoint kControlDrag{0, -20};
constexpr QPoint kBackgroundDrag{40, -15};
constexpr int kWindowDragMoves = 8;

// A class icon is a 20 x 20 square centred on the drop point.
constexpr QPoint kIconDrop{420, 90};
constexpr int kIconSide = 20;
constexpr int kIconDragMoves = 15;

// The host's drawing before a map name is typed, and the marker whose
// arrival shows that a board has handled everything the host sent before it.
constexpr QPoint kHostStrokeStart{120, 480};
constexpr QPoint kBarrierMarker{560, 60};
constexpr int kMarkerSide = 18;
const QString kTypedMapName = QStringLiteral("Orel");
// The first entry of the map list, the blank board, lies this far below the
// field when the list drops down.
constexpr int kFirstEntryBelowField = 6;
// The blank board is nearly white everywhere.
constexpr int kBlankGrey = 240;

// Two strokes started at once, and the one drawn after them.
constexpr QPoint kAnnaPress{150, 150};
constexpr QPoint kBorisPress{150, 300};
constexpr QPoint kThirdStroke{150, 450};
constexpr int kShortStroke = 40;
constexpr int kShortStrokeMoves = 6;
// Once the held messages are through, the host has answered them when
// nothing more has passed for this long.
constexpr int kSettledMs = 300;
// A free board has a black border again within this long.
constexpr int kUnlockWaitMs = 5000;
// A client back in the session takes the repeated chat history for this long
// at most before it logs a line as new.
constexpr int kChatRepeatsOverMs = 3000;
// A marker the host places while Boris is cut off.
constexpr QPoint kAbsentMarker{400, 250};

// How many rows of the roster grid, from the top, show a name: orange text
// (0x000080FF) in their name cell, smoothed at its edges.
int rosterRowsShown(const QImage& screen, const Participant& p) {
    const QRect grid = p.mainArea(layout::grdUsers);
    const int rowHeight = layout::toPixels(layout::kRosterRowTwips);
    const int nameLeft = grid.left() + layout::toPixels(layout::kRosterClassCellTwips);
    int rows = 0;
    for (int top = grid.top(); top + rowHeight <= grid.bottom() + 1; top += rowHeight) {
        int orange = 0;
        for (int y = top; y < top + rowHeight; ++y)
            for (int x = nameLeft; x <= grid.right(); ++x) {
                const QRgb c = screen.pixel(x, y);
                orange += qRed(c) > 215 && qAbs(qGreen(c) - 128) < 40 && qBlue(c) < 60;
            }
        if (orange < kMinNamePixels)
            break;
        ++rows;
    }
    return rows;
}

// One row of board pixels from the stroke's start, on the screen.
QRect strokeRow(const Participant& p, int length) {
    return QRect(p.main(layout::onBoard(kStrokeStart)), QSize(length, 1));
}

// A square of board pixels centred on a board point, on the screen.
QRect boardSquare(const Participant& p, QPoint centre, int side) {
    return QRect(p.main(layout::onBoard(centre)) - QPoint(side / 2, side / 2), QSize(side, side));
}

QRect boardArea(const Participant& p) {
    return QRect(p.main(layout::onBoard({0, 0})), kBoardSize);
}

// The border around the board is drawn in this colour along its whole top.
bool borderShows(const QImage& screen, const Participant& p, std::uint32_t colour) {
    const QRect border = p.mainArea(layout::shpBorder);
    const QRect top(border.left() + 2, border.top(), border.width() - 4, 1);
    return countColour(screen, top, fromBgr(colour)) == top.width();
}

constexpr std::uint32_t kLockedYellow = 0x0000FFFF;
constexpr std::uint32_t kFreeBlack = 0x00000000;

// The chat log without its scroll bar.
QRect logArea(const Participant& p) {
    return p.chatArea(layout::txtChatLog).adjusted(2, 2, -20, -2);
}

// Orange text on the log's dark grey.
int logTextPixels(const QImage& screen, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = screen.pixel(x, y);
            n += qRed(c) > qBlue(c) + 80 && qRed(c) > qGreen(c);
        }
    return n;
}

} // namespace

class TstE2eSession : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void hostAndTwoClientsConnect();
    void strokeAppearsOnEveryBoard();
    void chatLineReachesEveryone();
    void onlyTheBareBackgroundMovesTheWindow_data();
    void onlyTheBareBackgroundMovesTheWindow();
    void classIconReachesEveryBoard();
    void latecomerSeesTheBoardAndTheChat();
    void typedMapNameChangesNoBoard();
    void mapPickedFromListChangesEveryBoard();
    void strokesStartedAtOnceLeaveEveryBoardFree();
    void droppedPlayerComesBackWithTheBoard();
    void killedHostStartedAgainHasEveryoneBack();
    void stopLeavesEveryoneDisconnected();
    void cleanup();
    void cleanupTestCase();

  private:
    bool join(Participant& client, const QString& name, const QString& port);
    // Hosts on the test's port as "Hosty" and waits for "Host Ready".
    bool startHosting(Participant& host);
    // Draws a straight stroke as long as the one of the stroke step from a
    // board point to the right, and waits until it shows on every board in
    // the colour it has on the drawer's.
    void drawStrokeEverywhere(Participant& drawer, QPoint start);
    void saveScreens();
    // Everyone in the session: Carla from the step in which she joins.
    std::vector<Participant*> everyone() const {
        std::vector<Participant*> all{m_host.get(), m_anna.get(), m_boris.get()};
        if (m_carlaJoined)
            all.push_back(m_carla.get());
        return all;
    }
    // Every program started, joined or not.
    std::vector<Participant*> started() const {
        return {m_host.get(), m_anna.get(), m_boris.get(), m_carla.get()};
    }

    std::unique_ptr<Participant> m_host;
    std::unique_ptr<Participant> m_anna;
    std::unique_ptr<Participant> m_boris;
    std::unique_ptr<Participant> m_carla;
    std::unique_ptr<Relay> m_borisLink;
    bool m_carlaJoined = false;
    QString m_port;
    bool m_inSession = false;
};

void TstE2eSession::initTestCase() {
    const QString program = qEnvironmentVariable("KELVARN_E2E_PROGRAM");
    QVERIFY2(QFileInfo(program).isExecutable(),
             qPrintable(QStringLiteral("KELVARN_E2E_PROGRAM must name the Kelvarn program, "
                                       "not \"%1\"")
                            .arg(program)));

    const QString portBusy = waitForDrawingPort();
    QVERIFY2(portBusy.isEmpty(), qPrintable(portBusy));
    const quint16 controlPort = freeControlPort();
    QVERIFY2(controlPort != 0, "no free control port");
    m_port = QString::number(controlPort);

    m_borisLink = std::make_unique<Relay>();
    QVERIFY2(m_borisLink->start(m_port.toUShort()), qPrintable(m_borisLink->error()));

    const auto pictures = qScopeGuard([this] { saveScreens(); });
    m_host = std::make_unique<Participant>(QStringLiteral("host"));
    m_anna = std::make_unique<Participant>(QStringLiteral("client Anna"));
    m_boris = std::make_unique<Participant>(QStringLiteral("client Boris"));
    m_carla = std::make_unique<Participant>(QStringLiteral("client Carla"));
    for (Participant* p : started())
        QVERIFY2(p->start(program), p->why());
}

void TstE2eSession::init() {
    // Each step finds the windows where the layout expects them, whatever
    // the step before did to them.
    for (Participant* p : started())
        if (p)
            QVERIFY2(p->placeMainWindow(), p->why());
}

bool TstE2eSession::join(Participant& client, const QString& name, const QString& port) {
    return client.replaceText(client.main(layout::txtUser), name) &&
           client.click(client.main(layout::imgJoin)) &&
           client.replaceText(client.main(layout::txtJoinIP), kLoopback) &&
           client.replaceText(client.main(layout::txtPort), port) &&
           client.click(client.main(layout::imgConnect));
}

bool TstE2eSession::startHosting(Participant& host) {
    const QRect status = host.mainArea(layout::lblStatus);
    return host.replaceText(host.main(layout::txtUser), QStringLiteral("Hosty")) &&
           host.click(host.main(layout::imgHost)) &&
           host.replaceText(host.main(layout::txtHostPort), m_port) &&
           host.click(host.main(layout::imgHostStart)) &&
           host.waitUntil(QStringLiteral("\"Host Ready\" in green"),
                          [&](const QImage& s) { return statusShows(s, status, kGreen); });
}

void TstE2eSession::hostAndTwoClientsConnect() {
    Participant& host = *m_host;
    QVERIFY2(startHosting(host), host.why());

    const QString borisPort = QString::number(m_borisLink->port());
    for (auto [client, name, port] :
         {std::tuple{m_anna.get(), QStringLiteral("Anna"), m_port},
          std::tuple{m_boris.get(), QStringLiteral("Boris"), borisPort}}) {
        QVERIFY2(join(*client, name, port), client->why());
        const QRect status = client->mainArea(layout::lblStatus);
        QVERIFY2(client->waitUntil(QStringLiteral("\"Connected\" in green"),
                                   [&](const QImage& s) { return statusShows(s, status, kGreen); }),
                 client->why());
    }
    m_inSession = true;
}

void TstE2eSession::strokeAppearsOnEveryBoard() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    Participant& anna = *m_anna;

    // The level picture has no pen green there, so green can only be the stroke.
    for (Participant* p : everyone()) {
        const QImage s = p->screen();
        QVERIFY2(!s.isNull(), p->why());
        QVERIFY2(countColour(s, strokeRow(*p, kStrokeMoves * kMoveLength), kPenGreen) == 0,
                 qPrintable(p->role() + QStringLiteral(": pen green where nobody drew yet")));
    }

    // The attack marker tool is selected at start and draws in its own
    // colour; the green swatch selects the pen.
    QVERIFY2(anna.click(anna.main(layout::picColor)), anna.why());
    const QPoint from = anna.main(layout::onBoard(kStrokeStart));
    QVERIFY2(anna.drag(from, from + QPoint(kStrokeMoves * kMoveLength, 0), kStrokeMoves),
             anna.why());

    const auto strokeShown = [](Participant& p, int length) {
        const QRect row = strokeRow(p, length);
        return p.waitUntil(
            QStringLiteral("the green stroke over board pixels (%1, %2) to (%3, %2)")
                .arg(kStrokeStart.x())
                .arg(kStrokeStart.y())
                .arg(kStrokeStart.x() + length - 1),
            [row](const QImage& s) { return countColour(s, row, kPenGreen) == row.width(); });
    };
    QVERIFY2(strokeShown(anna, kStrokeMoves * kMoveLength), anna.why());
    QVERIFY2(strokeShown(*m_host, kRemoteStrokeLength), m_host->why());
    QVERIFY2(strokeShown(*m_boris, kRemoteStrokeLength), m_boris->why());
}

void TstE2eSession::chatLineReachesEveryone() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    Participant& boris = *m_boris;
    const auto alertShown = [](const QImage& s, const Participant& p) {
        return countColour(s, p.mainArea(layout::imgChat), kAlertOrange) >= kMinAlertPixels;
    };
    for (Participant* p : {m_host.get(), m_anna.get()}) {
        const QImage s = p->screen();
        QVERIFY2(!s.isNull(), p->why());
        QVERIFY2(!alertShown(s, *p), qPrintable(p->role() + QStringLiteral(": alert too early")));
    }

    QVERIFY2(boris.openChatWindow(), boris.why());
    QVERIFY2(boris.click(boris.chat(layout::txtSendChat)), boris.why());
    QVERIFY2(boris.type(kChatText), boris.why());
    QVERIFY2(boris.key(QStringLiteral("Return")), boris.why());

    // The host and Anna have never opened their chat windows: the button
    // turns to the orange alert bubble.
    for (Participant* p : {m_host.get(), m_anna.get()})
        QVERIFY2(p->waitUntil(QStringLiteral("the orange alert bubble on the chat button"),
                              [p, &alertShown](const QImage& s) { return alertShown(s, *p); }),
                 p->why());

    // Boris's own line comes back from the host; then everyone reads the
    // same line in the same place.
    for (Participant* p : everyone()) {
        if (p != &boris)
            QVERIFY2(p->openChatWindow(), p->why());
        const QRect log = logArea(*p);
        QVERIFY2(p->waitUntil(QStringLiteral("a line in the chat log"),
                              [log](const QImage& s) { return logTextPixels(s, log) > 0; }),
                 p->why());
    }
    const QImage borisLog = boris.lastScreen().copy(logArea(boris));
    for (Participant* p : {m_host.get(), m_anna.get()}) {
        QVERIFY2(samePicture(p->lastScreen().copy(logArea(*p)), borisLog),
                 qPrintable(p->role() +
                            QStringLiteral(": the chat log differs from the one Boris sees")));
        // Opening the window takes the alert away.
        QVERIFY2(!alertShown(p->lastScreen(), *p),
                 qPrintable(p->role() + QStringLiteral(": the alert stayed after opening")));
    }
}

void TstE2eSession::onlyTheBareBackgroundMovesTheWindow_data() {
    QTest::addColumn<QRect>("control");
    QTest::newRow("pen") << layout::pixels(layout::picColor);
    QTest::newRow("attack marker") << layout::pixels(layout::picAttack);
    QTest::newRow("defend marker") << layout::pixels(layout::picDefend);
    QTest::newRow("eraser") << layout::pixels(layout::picEraser);
    QTest::newRow("status line") << layout::pixels(layout::lblStatus);
}

void TstE2eSession::onlyTheBareBackgroundMovesTheWindow() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    QFETCH(QRect, control);
    Participant& boris = *m_boris;
    const std::optional<QPoint> start = boris.mainWindowPosition();
    QVERIFY2(start, boris.why());

    const QPoint from = boris.main(control.center());
    QVERIFY2(boris.drag(from, from + kControlDrag, kWindowDragMoves), boris.why());
    const QPoint background = boris.main(layout::kBareBackground);
    QVERIFY2(boris.drag(background, background + kBackgroundDrag, kWindowDragMoves), boris.why());

    // Either place proves the window manager has handled both drags.
    const QPoint expected = *start + kBackgroundDrag;
    const QPoint movedTwice = expected + kControlDrag;
    QElapsedTimer clock;
    clock.start();
    std::optional<QPoint> at;
    while ((at = boris.mainWindowPosition()) && *at != expected && *at != movedTwice &&
           clock.elapsed() < Participant::kWaitMs)
        QTest::qWait(50);
    QVERIFY2(at, boris.why());
    QVERIFY2(*at != movedTwice,
             qPrintable(QStringLiteral("a press and drag on the %1 moved the window by (%2, %3)")
                            .arg(QLatin1String(QTest::currentDataTag()))
                            .arg(kControlDrag.x())
                            .arg(kControlDrag.y())));
    QVERIFY2(*at == expected,
             qPrintable(QStringLiteral("the window is at (%1, %2); the drag on the background "
                                       "should have taken it from (%3, %4) to (%5, %6)")
                            .arg(at->x())
                            .arg(at->y())
                            .arg(start->x())
                            .arg(start->y())
                            .arg(expected.x())
                            .arg(expected.y())));
}

void TstE2eSession::classIconReachesEveryBoard() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    Participant& host = *m_host;
    const QImage hostScreen = host.screen();
    QVERIFY2(!hostScreen.isNull(), host.why());
    // The palette shows the icon at its own size: the board gets these pixels.
    const QImage icon = hostScreen.copy(host.mainArea(layout::imgSniper));
    QCOMPARE(icon.size(), QSize(kIconSide, kIconSide));
    for (Participant* p : everyone()) {
        const QImage s = p->screen();
        QVERIFY2(!s.isNull(), p->why());
        QVERIFY2(!samePicture(s.copy(boardSquare(*p, kIconDrop, kIconSide)), icon),
                 qPrintable(p->role() + QStringLiteral(": the icon is there before the drop")));
    }

    QVERIFY2(host.drag(host.main(layout::imgSniper), host.main(layout::onBoard(kIconDrop)),
                       kIconDragMoves),
             host.why());
    for (Participant* p : everyone()) {
        const QRect square = boardSquare(*p, kIconDrop, kIconSide);
        QVERIFY2(p->waitUntil(QStringLiteral("the Sniper icon centred on board pixel (%1, %2)")
                                  .arg(kIconDrop.x())
                                  .arg(kIconDrop.y()),
                              [&](const QImage& s) { return samePicture(s.copy(square), icon); }),
                 p->why());
    }
}

void TstE2eSession::latecomerSeesTheBoardAndTheChat() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    Participant& host = *m_host;
    Participant& carla = *m_carla;
    const QImage hostScreen = host.screen();
    QVERIFY2(!hostScreen.isNull(), host.why());
    const QImage board = hostScreen.copy(boardArea(host));

    QVERIFY2(join(carla, QStringLiteral("Carla"), m_port), carla.why());
    const QRect status = carla.mainArea(layout::lblStatus);
    QVERIFY2(carla.waitUntil(QStringLiteral("\"Connected\" in green"),
                             [&](const QImage& s) { return statusShows(s, status, kGreen); }),
             carla.why());
    m_carlaJoined = true;

    // Anna's stroke and the host's Sniper icon, drawn before she came.
    const QRect carlaBoard = boardArea(carla);
    QVERIFY2(
        carla.waitUntil(QStringLiteral("the host's board, drawn before she joined"),
                        [&](const QImage& s) { return samePicture(s.copy(carlaBoard), board); }),
        carla.why());
    // Boris's line, said before she came, raises her alert and reads as his.
    QVERIFY2(carla.waitUntil(QStringLiteral("the orange alert bubble on the chat button"),
                             [&](const QImage& s) {
                                 return countColour(s, carla.mainArea(layout::imgChat),
                                                    kAlertOrange) >= kMinAlertPixels;
                             }),
             carla.why());
    QVERIFY2(carla.openChatWindow(), carla.why());
    const QRect log = logArea(carla);
    QVERIFY2(carla.waitUntil(QStringLiteral("a line in the chat log"),
                             [log](const QImage& s) { return logTextPixels(s, log) > 0; }),
             carla.why());
    const QImage borisScreen = m_boris->screen();
    QVERIFY2(!borisScreen.isNull(), m_boris->why());
    QVERIFY2(samePicture(carla.lastScreen().copy(log), borisScreen.copy(logArea(*m_boris))),
             "Carla's chat log differs from the one Boris sees");
}

void TstE2eSession::drawStrokeEverywhere(Participant& drawer, QPoint start) {
    const int length = kStrokeMoves * kMoveLength;
    const QPoint at = drawer.main(layout::onBoard(start));
    const QImage before = drawer.screen();
    QVERIFY2(!before.isNull(), drawer.why());
    QVERIFY2(drawer.drag(at, at + QPoint(length, 0), kStrokeMoves), drawer.why());
    QVERIFY2(drawer.waitUntil(
                 QStringLiteral("the stroke at board pixel (%1, %2)").arg(start.x()).arg(start.y()),
                 [&](const QImage& s) {
                     return s.pixel(at) != before.pixel(at) &&
                            countColour(s, QRect(at, QSize(length, 1)), s.pixel(at)) == length;
                 }),
             drawer.why());
    // The drawer's own tool colour, whichever tool it holds.
    const QRgb colour = drawer.lastScreen().pixel(at);
    for (Participant* p : everyone()) {
        const QRect row(p->main(layout::onBoard(start)), QSize(kRemoteStrokeLength, 1));
        QVERIFY2(p->waitUntil(
                     QStringLiteral("the stroke drawn from board pixel (%1, %2) in "
                                    "the drawer's colour")
                         .arg(start.x())
                         .arg(start.y()),
                     [&](const QImage& s) { return countColour(s, row, colour) == row.width(); }),
                 p->why());
    }
}

void TstE2eSession::typedMapNameChangesNoBoard() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    Participant& host = *m_host;
    // The attack marker draws strokes, and its right click marks the board.
    QVERIFY2(host.click(host.main(layout::picAttack)), host.why());
    drawStrokeEverywhere(host, kHostStrokeStart);
    if (QTest::currentTestFailed())
        return;
    std::vector<QImage> boards;
    for (Participant* p : everyone())
        boards.push_back(p->lastScreen().copy(boardArea(*p)));

    // Typed over the field and confirmed, a name is no pick from the list.
    const QRect field = host.mainArea(layout::cboMap);
    QVERIFY2(host.replaceText(QPoint(field.left() + field.width() / 3, field.center().y()),
                              kTypedMapName),
             host.why());
    QVERIFY2(host.key(QStringLiteral("Return")), host.why());

    // A marker the host places after that reaches each board after anything
    // the name could have sent.
    QVERIFY2(host.rightClick(host.main(layout::onBoard(kBarrierMarker))), host.why());
    const QRect markerInBoard(kBarrierMarker - QPoint(kMarkerSide / 2, kMarkerSide / 2),
                              QSize(kMarkerSide, kMarkerSide));
    for (std::size_t i = 0; i < everyone().size(); ++i) {
        Participant& p = *everyone()[i];
        const QImage before = boards[i].copy(markerInBoard);
        QVERIFY2(p.waitUntil(QStringLiteral("the host's marker at board pixel (%1, %2)")
                                 .arg(kBarrierMarker.x())
                                 .arg(kBarrierMarker.y()),
                             [&](const QImage& s) {
                                 return !samePicture(
                                     s.copy(boardSquare(p, kBarrierMarker, kMarkerSide)), before);
                             }),
                 p.why());
        // Everything but the marker is as it was, the host's stroke included.
        QImage now = p.lastScreen().copy(boardArea(p));
        QImage then = boards[i];
        for (QImage* board : {&now, &then}) {
            QPainter blank(board);
            blank.fillRect(markerInBoard, Qt::black);
        }
        const int changed = differingPixels(now, then);
        QVERIFY2(samePicture(now, then),
                 qPrintable(p.role() + QStringLiteral(": typing \"%1\" into the map list and "
                                                      "pressing Enter changed %2 board pixels")
                                           .arg(kTypedMapName)
                                           .arg(changed)));
    }
}

void TstE2eSession::mapPickedFromListChangesEveryBoard() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    Participant& host = *m_host;
    const QRect field = host.mainArea(layout::cboMap);
    const QImage before = host.screen();
    QVERIFY2(!before.isNull(), host.why());
    // Below the field, where the list drops down over the class legend.
    const QRect below(field.left(), field.bottom() + 1, field.width(), 6 * field.height());

    QVERIFY2(host.click(QPoint(field.right() - field.height() / 2, field.center().y())),
             host.why());
    QVERIFY2(host.waitUntil(
                 QStringLiteral("the map list dropped down"),
                 [&](const QImage& s) { return !samePicture(s.copy(below), before.copy(below)); }),
             host.why());
    // Home puts the list at its first entry, the blank board, under the field.
    QVERIFY2(host.key(QStringLiteral("Home")), host.why());
    QVERIFY2(host.click(
                 QPoint(field.left() + field.width() / 3, field.bottom() + kFirstEntryBelowField)),
             host.why());

    for (Participant* p : everyone()) {
        const QRect board = boardArea(*p);
        QVERIFY2(p->waitUntil(QStringLiteral("the blank board, nearly white all over"),
                              [&](const QImage& s) {
                                  for (int y = board.top(); y <= board.bottom(); y += 7)
                                      for (int x = board.left(); x <= board.right(); x += 7)
                                          if (qGray(s.pixel(x, y)) < kBlankGrey)
                                              return false;
                                  return true;
                              }),
                 p->why());
    }
}

void TstE2eSession::strokesStartedAtOnceLeaveEveryBoardFree() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    Participant& host = *m_host;
    Participant& anna = *m_anna;
    Participant& boris = *m_boris;
    for (Participant* p : everyone())
        QVERIFY2(p->waitUntil(QStringLiteral("a free board (black border)"),
                              [p](const QImage& s) { return borderShows(s, *p, kFreeBlack); }),
                 p->why());
    // The pen, whatever the steps before left selected: the eraser would
    // leave no mark on the blank board.
    for (Participant* p : {&anna, &boris})
        QVERIFY2(p->click(p->main(layout::picColor)), p->why());

    // Boris's messages and the host's to him are held: both press before
    // either hears of the other, as on a slow link.
    m_borisLink->hold();
    auto letThrough = qScopeGuard([this] { m_borisLink->release(); });
    // A step that fails half way leaves no button held for the next one.
    auto letGo = qScopeGuard([&] {
        anna.release();
        boris.release();
    });

    const QPoint annaAt = anna.main(layout::onBoard(kAnnaPress));
    QVERIFY2(anna.press(annaAt), anna.why());
    QVERIFY2(anna.moveTo(annaAt + QPoint(kShortStroke, 0), kShortStrokeMoves), anna.why());
    for (Participant* p : {&host, &anna})
        QVERIFY2(p->waitUntil(QStringLiteral("the board locked for Anna's stroke (yellow border)"),
                              [p](const QImage& s) { return borderShows(s, *p, kLockedYellow); }),
                 p->why());

    const QRect borisStroke = boardSquare(boris, kBorisPress, 2 * kShortStroke);
    const QImage borisBefore = boris.screen().copy(borisStroke);
    const QPoint borisAt = boris.main(layout::onBoard(kBorisPress));
    QVERIFY2(boris.press(borisAt), boris.why());
    QVERIFY2(boris.moveTo(borisAt + QPoint(kShortStroke, 0), kShortStrokeMoves), boris.why());
    QVERIFY2(boris.waitUntil(
                 QStringLiteral("Boris's own stroke, drawn while he has not heard "
                                "of Anna's"),
                 [&](const QImage& s) { return !samePicture(s.copy(borisStroke), borisBefore); }),
             boris.why());

    // Anna lets go first; the host frees the board before Boris's request
    // reaches it.
    QVERIFY2(anna.release(), anna.why());
    for (Participant* p : {&host, &anna})
        QVERIFY2(p->waitUntil(QStringLiteral("the board free after Anna's stroke"),
                              [p](const QImage& s) { return borderShows(s, *p, kFreeBlack); }),
                 p->why());

    letThrough.dismiss();
    m_borisLink->release();
    QVERIFY2(m_borisLink->waitUntilQuiet(kSettledMs, Participant::kWaitMs),
             "the link to Boris did not settle");
    letGo.dismiss();
    QVERIFY2(boris.release(), boris.why());

    // Every board is looked at, so that a failure tells which stayed locked.
    QStringList locked;
    for (Participant* p : everyone())
        if (!p->waitUntil(
                QStringLiteral("a free board after both let go (a black border, not "
                               "the yellow of a lock)"),
                [p](const QImage& s) { return borderShows(s, *p, kFreeBlack); }, kUnlockWaitMs))
            locked << QString::fromLocal8Bit(p->why());
    QVERIFY2(locked.isEmpty(), qPrintable(locked.join(QStringLiteral("; "))));

    // The third player, who took no part, can draw.
    drawStrokeEverywhere(host, kThirdStroke);
}

void TstE2eSession::droppedPlayerComesBackWithTheBoard() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    Participant& host = *m_host;
    Participant& boris = *m_boris;
    const QRect status = boris.mainArea(layout::lblStatus);

    // The network drops Boris without a word from anyone; while it holds his
    // next connection he stays at trying.
    m_borisLink->hold();
    auto letThrough = qScopeGuard([this] { m_borisLink->release(); });
    m_borisLink->cut();
    QVERIFY2(boris.waitUntil(QStringLiteral("\"Reconnecting...\" in teal"),
                             [&](const QImage& s) { return statusShows(s, status, kTeal); }),
             boris.why());

    // The board changes while he is away.
    QVERIFY2(host.click(host.main(layout::picAttack)), host.why());
    const QImage before = host.screen();
    QVERIFY2(!before.isNull(), host.why());
    QVERIFY2(host.rightClick(host.main(layout::onBoard(kAbsentMarker))), host.why());
    const QRect marker = boardSquare(host, kAbsentMarker, kMarkerSide);
    QVERIFY2(host.waitUntil(QStringLiteral("the host's marker at board pixel (%1, %2)")
                                .arg(kAbsentMarker.x())
                                .arg(kAbsentMarker.y()),
                            [&](const QImage& s) {
                                return !samePicture(s.copy(marker), before.copy(marker));
                            }),
             host.why());
    const QImage board = host.lastScreen().copy(boardArea(host));

    letThrough.dismiss();
    m_borisLink->release();
    QVERIFY2(boris.waitUntil(QStringLiteral("\"Connected\" in green, without a click"),
                             [&](const QImage& s) { return statusShows(s, status, kGreen); }),
             boris.why());
    const QRect borisBoard = boardArea(boris);
    QVERIFY2(
        boris.waitUntil(QStringLiteral("the host's board, the marker placed while he was "
                                       "away included"),
                        [&](const QImage& s) { return samePicture(s.copy(borisBoard), board); }),
        boris.why());
    // He hears the chat history again, and his log keeps each line once:
    // the same as the host's, also once the repeats are over.
    const QImage hostScreen = host.screen();
    QVERIFY2(!hostScreen.isNull(), host.why());
    const QImage hostLog = hostScreen.copy(logArea(host));
    QTest::qWait(kChatRepeatsOverMs);
    const QImage borisScreen = boris.screen();
    QVERIFY2(!borisScreen.isNull(), boris.why());
    QVERIFY2(samePicture(borisScreen.copy(logArea(boris)), hostLog),
             "Boris's chat log differs from the host's after he came back");
}

void TstE2eSession::killedHostStartedAgainHasEveryoneBack() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    Participant& host = *m_host;
    std::vector<Participant*> clients = everyone();
    clients.erase(clients.begin());

    // The host's program dies without a word to anyone; every client keeps
    // trying the address it joined.
    QVERIFY2(host.killProgram(), host.why());
    for (Participant* c : clients) {
        const QRect status = c->mainArea(layout::lblStatus);
        QVERIFY2(c->waitUntil(QStringLiteral("\"Reconnecting...\" in teal"),
                              [&](const QImage& s) { return statusShows(s, status, kTeal); }),
                 c->why());
    }

    // Started again and hosting on the same port, the host has everyone back
    // without a click on their side: their status and their roster rows.
    QVERIFY2(host.startProgram(), host.why());
    QVERIFY2(startHosting(host), host.why());
    for (Participant* c : clients) {
        const QRect status = c->mainArea(layout::lblStatus);
        QVERIFY2(c->waitUntil(QStringLiteral("\"Connected\" in green, without a click"),
                              [&](const QImage& s) { return statusShows(s, status, kGreen); }),
                 c->why());
    }
    const int players = int(everyone().size());
    for (Participant* p : everyone())
        QVERIFY2(p->waitUntil(QStringLiteral("%1 names in the roster").arg(players),
                              [&](const QImage& s) { return rosterRowsShown(s, *p) == players; }),
                 p->why());
}

void TstE2eSession::stopLeavesEveryoneDisconnected() {
    if (!m_inSession)
        QSKIP("needs the session of the connect step");
    Participant& host = *m_host;
    QVERIFY2(host.click(host.main(layout::imgHostDisconnect)), host.why());
    for (Participant* p : everyone()) {
        const QRect status = p->mainArea(layout::lblStatus);
        QVERIFY2(p->waitUntil(QStringLiteral("\"Disconnected\" in red-orange"),
                              [&](const QImage& s) { return statusShows(s, status, kRedOrange); }),
                 p->why());
    }
    m_inSession = false;
    m_carlaJoined = false;
}

void TstE2eSession::cleanup() {
    saveScreens();
}

void TstE2eSession::saveScreens() {
    // Failures leave pictures of what each player saw; KELVARN_E2E_SHOTS
    // names a folder that gets them after every step.
    QString folder = qEnvironmentVariable("KELVARN_E2E_SHOTS");
    if (QTest::currentTestFailed() && folder.isEmpty())
        folder = QDir::currentPath();
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    for (Participant* p : started()) {
        if (!p || p->lastScreen().isNull())
            continue;
        const QString file =
            QDir(folder).filePath(QStringLiteral("%1-%2.png")
                                      .arg(QLatin1String(QTest::currentTestFunction()),
                                           p->role().replace(QLatin1Char(' '), QLatin1Char('-'))));
        if (p->lastScreen().save(file))
            qInfo("%s's screen: %s", qPrintable(p->role()), qPrintable(file));
    }
}

void TstE2eSession::cleanupTestCase() {
    m_carla.reset();
    m_boris.reset();
    m_anna.reset();
    m_host.reset();
    m_borisLink.reset();
}

QTEST_GUILESS_MAIN(TstE2eSession)
#include "tst_e2e_session.moc"
