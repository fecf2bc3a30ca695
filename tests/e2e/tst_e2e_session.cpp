// A session of three real Kelvarn processes, each on an X server of its own:
// a host and two clients joined over loopback, driven with the mouse and the
// keyboard, judged by the pixels their screens show. The functions build on
// one another in the order they are declared.

#include "main_window_layout.h"
#include "participant.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <memory>

using namespace e2e;

namespace {

constexpr quint16 kDrawingPort = 49300;
const QString kLoopback = QStringLiteral("127.0.0.1");

// Status texts in their colours.
constexpr std::uint32_t kGreen = 0x0051F04D;     // "Host Ready", "Connected"
constexpr std::uint32_t kTeal = 0x00C0C000;      // "Please Wait..."
constexpr std::uint32_t kRedOrange = 0x003140F0; // "Disconnected"
// A bold status word has well over this many pixels in its full colour.
constexpr int kMinTextPixels = 40;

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

// The status label shows `colour` and neither of the other status colours.
bool statusShows(const QImage& screen, QRect label, std::uint32_t colour) {
    for (std::uint32_t c : {kGreen, kTeal, kRedOrange}) {
        const int n = countColour(screen, label, fromBgr(c));
        if (c == colour ? n < kMinTextPixels : n > 0)
            return false;
    }
    return true;
}

// One row of board pixels from the stroke's start, on the screen.
QRect strokeRow(const Participant& p, int length) {
    return QRect(p.main(layout::onBoard(kStrokeStart)), QSize(length, 1));
}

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
    void hostAndTwoClientsConnect();
    void strokeAppearsOnEveryBoard();
    void chatLineReachesEveryone();
    void stopLeavesEveryoneDisconnected();
    void cleanup();
    void cleanupTestCase();

  private:
    bool join(Participant& client, const QString& name);
    void saveScreens();
    std::vector<Participant*> everyone() const {
        return {m_host.get(), m_anna.get(), m_boris.get()};
    }

    std::unique_ptr<Participant> m_host;
    std::unique_ptr<Participant> m_anna;
    std::unique_ptr<Participant> m_boris;
    QString m_port;
    bool m_inSession = false;
};

void TstE2eSession::initTestCase() {
    const QString program = qEnvironmentVariable("KELVARN_E2E_PROGRAM");
    QVERIFY2(QFileInfo(program).isExecutable(),
             qPrintable(QStringLiteral("KELVARN_E2E_PROGRAM must name the Kelvarn program, "
                                       "not \"%1\"")
                            .arg(program)));

    // The drawing port is fixed in the program: a host cannot start next to
    // anything else that holds it.
    {
        QTcpServer probe;
        QVERIFY2(probe.listen(QHostAddress::Any, kDrawingPort),
                 qPrintable(QStringLiteral("the drawing port %1 is in use (%2); stop whatever "
                                           "holds it, such as a running Kelvarn host, and run "
                                           "again")
                                .arg(kDrawingPort)
                                .arg(probe.errorString())));
    }
    {
        QTcpServer probe;
        QVERIFY2(probe.listen(QHostAddress::Any, 0),
                 qPrintable(QStringLiteral("no free control port: ") + probe.errorString()));
        QVERIFY(probe.serverPort() != kDrawingPort);
        m_port = QString::number(probe.serverPort());
    }

    const auto pictures = qScopeGuard([this] { saveScreens(); });
    m_host = std::make_unique<Participant>(QStringLiteral("host"));
    m_anna = std::make_unique<Participant>(QStringLiteral("client Anna"));
    m_boris = std::make_unique<Participant>(QStringLiteral("client Boris"));
    for (Participant* p : everyone())
        QVERIFY2(p->start(program), p->why());
}

bool TstE2eSession::join(Participant& client, const QString& name) {
    return client.replaceText(client.main(layout::txtUser), name) &&
           client.click(client.main(layout::imgJoin)) &&
           client.replaceText(client.main(layout::txtJoinIP), kLoopback) &&
           client.replaceText(client.main(layout::txtPort), m_port) &&
           client.click(client.main(layout::imgConnect));
}

void TstE2eSession::hostAndTwoClientsConnect() {
    Participant& host = *m_host;
    QVERIFY2(host.replaceText(host.main(layout::txtUser), QStringLiteral("Hosty")), host.why());
    QVERIFY2(host.click(host.main(layout::imgHost)), host.why());
    QVERIFY2(host.replaceText(host.main(layout::txtHostPort), m_port), host.why());
    QVERIFY2(host.click(host.main(layout::imgHostStart)), host.why());
    const QRect hostStatus = host.mainArea(layout::lblStatus);
    QVERIFY2(host.waitUntil(QStringLiteral("\"Host Ready\" in green"),
                            [&](const QImage& s) { return statusShows(s, hostStatus, kGreen); }),
             host.why());

    for (auto [client, name] : {std::pair{m_anna.get(), QStringLiteral("Anna")},
                                std::pair{m_boris.get(), QStringLiteral("Boris")}}) {
        QVERIFY2(join(*client, name), client->why());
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
        QVERIFY2(p->lastScreen().copy(logArea(*p)) == borisLog,
                 qPrintable(p->role() +
                            QStringLiteral(": the chat log differs from the one Boris sees")));
        // Opening the window takes the alert away.
        QVERIFY2(!alertShown(p->lastScreen(), *p),
                 qPrintable(p->role() + QStringLiteral(": the alert stayed after opening")));
    }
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
    for (Participant* p : everyone()) {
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
    m_boris.reset();
    m_anna.reset();
    m_host.reset();
}

QTEST_GUILESS_MAIN(TstE2eSession)
#include "tst_e2e_session.moc"
