// One player's windows as the window manager shows them: a real Kelvarn
// hosting on an X server of its own under openbox, with a raw peer of the
// classic protocol connected and a lookup server of the test's own, driven
// with the real mouse wheel and keyboard. The lists under the board and in
// the menu change nothing while closed; the chat and info windows belong to
// the main window and the chat opens beside it.

#include "main_window_layout.h"
#include "participant.h"
#include "screen_checks.h"
#include "wire_peer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using namespace e2e;
using kelvarn::test::WirePeer;

namespace {

const QString kLoopback = QStringLiteral("127.0.0.1");
constexpr QRgb kPenGreen = qRgb(0, 255, 0);
// Fields at the bottom of the level picture, where it has no pure green.
constexpr QPoint kStrokeStart{150, 560};
constexpr int kStrokeLength = 200;
constexpr int kStrokeMoves = 20;
// A closed list has had time to act on an input when this much has passed.
constexpr int kSettleMs = 500;
// A list's look settles after a click or a move onto it within this.
constexpr int kLookSettleMs = 300;

// A lookup server that answers every request with one address and counts
// them.
class LookupServer {
  public:
    int requests = 0;

    bool start() {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_pending[s] += s->readAll();
                    if (!m_pending[s].contains("\r\n\r\n"))
                        return;
                    m_pending.remove(s);
                    ++requests;
                    const QByteArray body = "203.0.113.7";
                    s->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

  private:
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

} // namespace

class TstE2eWindow : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void closedListsTakeNoWheelOrKeys_data();
    void closedListsTakeNoWheelOrKeys();
    void chatAndInfoBelongToTheMainWindow();
    void cleanup();
    void cleanupTestCase();

  private:
    QRect strokeRow() const {
        return QRect(m_host->main(layout::onBoard(kStrokeStart)), QSize(kStrokeLength, 1));
    }
    // Whether the stroke shows along its whole length.
    bool strokeShown(const QImage& screen) const {
        return countColour(screen, strokeRow(), kPenGreen) == kStrokeLength;
    }

    std::unique_ptr<Participant> m_host;
    LookupServer m_lookup;
    WirePeer m_control;
    WirePeer m_drawing;
    QString m_port;
};

void TstE2eWindow::initTestCase() {
    const QString program = qEnvironmentVariable("KELVARN_E2E_PROGRAM");
    QVERIFY2(QFileInfo(program).isExecutable(),
             "KELVARN_E2E_PROGRAM must name the Kelvarn program");
    const QString portBusy = waitForDrawingPort();
    QVERIFY2(portBusy.isEmpty(), qPrintable(portBusy));
    const quint16 controlPort = freeControlPort();
    QVERIFY2(controlPort != 0, "no free control port");
    m_port = QString::number(controlPort);
    QVERIFY(m_lookup.start());

    m_host = std::make_unique<Participant>(QStringLiteral("host"));
    m_host->setEnvironment(QStringLiteral("KELVARN_LOOKUP_URL"), m_lookup.url());
    Participant& host = *m_host;
    QVERIFY2(host.start(program), host.why());

    const QRect status = host.mainArea(layout::lblStatus);
    QVERIFY2(host.replaceText(host.main(layout::txtUser), QStringLiteral("Hosty")) &&
                 host.click(host.main(layout::imgHost)) &&
                 host.replaceText(host.main(layout::txtHostPort), m_port) &&
                 host.click(host.main(layout::imgHostStart)) &&
                 host.waitUntil(QStringLiteral("\"Host Ready\" in green"),
                                [&](const QImage& s) { return statusShows(s, status, kGreen); }),
             host.why());
    QVERIFY(m_control.connectTo(controlPort));
    QVERIFY(m_control.waitFor("S:Connected++"));
    QVERIFY(m_drawing.connectTo(kDrawingPort));

    // A stroke that a zoom or a map change would wipe.
    QVERIFY2(host.click(host.main(layout::picColor)), host.why());
    const QPoint from = host.main(layout::onBoard(kStrokeStart));
    QVERIFY2(host.drag(from, from + QPoint(kStrokeLength + 10, 0), kStrokeMoves), host.why());
    QVERIFY2(host.waitUntil(QStringLiteral("the green stroke"),
                            [this](const QImage& s) { return strokeShown(s); }),
             host.why());
    QVERIFY(m_drawing.waitFor("P,"));
}

void TstE2eWindow::closedListsTakeNoWheelOrKeys_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("input"); // "wheel N" (towards the user), or a key
    const struct {
        const char* list;
        QStringList inputs;
    } table[] = {
        // The zoom list and the address selector show their first entry.
        {"zoom", {"wheel 1", "wheel 3", "Down", "Page_Down", "End", "2"}},
        {"address", {"wheel 1", "wheel 3", "Down", "Page_Down", "End", "L"}},
        // The map list shows "Odessa", with entries above and below it; its
        // field takes typed letters as text.
        {"map", {"wheel 1", "wheel -1", "wheel 3", "Down", "Up", "Page_Down", "Page_Up"}},
    };
    for (const auto& row : table)
        for (const QString& input : row.inputs)
            QTest::addRow("%s, %s", row.list, qPrintable(input))
                << QString::fromLatin1(row.list) << input;
}

// Nothing leaves for the peer, no lookup starts, the board keeps its stroke,
// and the list reads as it did.
void TstE2eWindow::closedListsTakeNoWheelOrKeys() {
    QFETCH(QString, list);
    QFETCH(QString, input);
    Participant& host = *m_host;
    QVERIFY2(host.placeMainWindow(), host.why());
    const bool editable = list == QLatin1String("map");
    const QRect area = host.mainArea(list == QLatin1String("zoom")      ? layout::cboZoom
                                     : list == QLatin1String("address") ? layout::cboIP
                                                                        : layout::cboMap);
    const QPoint centre = area.center();

    if (input.startsWith(QLatin1String("wheel"))) {
        QVERIFY2(host.moveTo(centre, 1), host.why());
    } else if (editable) {
        // A click into the field gives it the keyboard without opening it.
        QVERIFY2(host.click(centre), host.why());
    } else {
        // A click opens the list; Escape closes it again and leaves it the
        // keyboard.
        QVERIFY2(host.click(centre), host.why());
        QTest::qWait(kLookSettleMs);
        QVERIFY2(host.key(QStringLiteral("Escape")), host.why());
    }
    QTest::qWait(kLookSettleMs);
    const QImage before = host.screen();
    QVERIFY2(!before.isNull(), host.why());
    QVERIFY2(strokeShown(before), "the stroke is gone before the input");
    m_control.take();
    const int lookups = m_lookup.requests;

    if (input.startsWith(QLatin1String("wheel")))
        QVERIFY2(host.wheel(centre, input.section(QLatin1Char(' '), 1).toInt()), host.why());
    else
        QVERIFY2(host.key(input), host.why());
    QTest::qWait(kSettleMs);

    const QByteArray sent = m_control.take();
    QVERIFY2(!sent.contains("Z:") && !sent.contains("M:"), sent.constData());
    QCOMPARE(m_lookup.requests, lookups);
    const QImage after = host.screen();
    QVERIFY2(!after.isNull(), host.why());
    QVERIFY2(strokeShown(after), "the board lost its stroke");
    // An editable field may show its caret, one column of the list's height,
    // in another phase of its blinking.
    const int changed = differingPixels(before.copy(area), after.copy(area));
    QVERIFY2(
        changed <= (editable ? area.height() : 0),
        qPrintable(QStringLiteral("the list looks different: %1 pixels changed").arg(changed)));

    // Leaves the list without a choice.
    if (!input.startsWith(QLatin1String("wheel")))
        QVERIFY2(host.key(QStringLiteral("Tab")), host.why());
}

void TstE2eWindow::chatAndInfoBelongToTheMainWindow() {
    Participant& host = *m_host;
    XDisplay& x = host.display();
    QVERIFY2(host.placeMainWindow(), host.why());
    const quint32 mainWindow = XDisplay::windowNumber(host.mainWindowId());
    const std::optional<QRect> mainFrame = x.frameArea(host.mainWindowId(), Participant::kWaitMs);
    QVERIFY2(mainFrame, qPrintable(x.error()));

    QVERIFY2(host.click(host.main(layout::imgChat)), host.why());
    const std::optional<QString> chat =
        x.findWindow(QStringLiteral("^Kelvarn Chat$"), Participant::kWaitMs);
    QVERIFY2(chat, qPrintable(x.error()));
    const auto owner = x.windowsNamed(*chat, QStringLiteral("WM_TRANSIENT_FOR"));
    QVERIFY2(owner, qPrintable(x.error()));
    QCOMPARE(*owner, QList<quint32>{mainWindow});
    // Beside the main window, not over its board: this screen has room for
    // it below.
    const std::optional<QRect> chatFrame = x.frameArea(*chat, Participant::kWaitMs);
    QVERIFY2(chatFrame, qPrintable(x.error()));
    QVERIFY2(!chatFrame->intersects(*mainFrame),
             qPrintable(QStringLiteral("the chat window's frame (%1, %2, %3 x %4) lies over the "
                                       "main window's")
                            .arg(chatFrame->x())
                            .arg(chatFrame->y())
                            .arg(chatFrame->width())
                            .arg(chatFrame->height())));

    QVERIFY2(host.click(host.main(layout::imgInfo)), host.why());
    const std::optional<QString> info =
        x.findWindow(QStringLiteral("^Info$"), Participant::kWaitMs);
    QVERIFY2(info, qPrintable(x.error()));
    const auto infoOwner = x.windowsNamed(*info, QStringLiteral("WM_TRANSIENT_FOR"));
    QVERIFY2(infoOwner, qPrintable(x.error()));
    QCOMPARE(*infoOwner, QList<quint32>{mainWindow});
    QVERIFY2(host.key(QStringLiteral("alt+F4")), host.why());

    // Another program's window over the chat; a second press on the chat
    // button brings the chat forward with the keyboard.
    QProcess cover;
    cover.setProcessEnvironment(x.environment());
    cover.start(QStringLiteral("xlogo"), {QStringLiteral("-geometry"), QStringLiteral("%1x%2+%3+%4")
                                                                           .arg(chatFrame->width())
                                                                           .arg(chatFrame->height())
                                                                           .arg(chatFrame->x())
                                                                           .arg(chatFrame->y())});
    tieToParent(cover);
    QVERIFY2(cover.waitForStarted(), "xlogo (x11-apps) could not be started");
    const auto stopCover = qScopeGuard([&] {
        cover.kill();
        cover.waitForFinished();
    });
    const std::optional<QString> coverWindow =
        x.findWindow(QStringLiteral("^xlogo$"), Participant::kWaitMs);
    QVERIFY2(coverWindow, qPrintable(x.error()));
    const quint32 coverId = XDisplay::windowNumber(*coverWindow);
    const quint32 chatId = XDisplay::windowNumber(*chat);
    const auto above = [&](quint32 upper, quint32 lower) {
        const auto order =
            x.windowsNamed(QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING"));
        return order && order->indexOf(upper) > order->indexOf(lower) && order->contains(lower);
    };
    QVERIFY2(QTest::qWaitFor([&] { return above(coverId, chatId); }, Participant::kWaitMs),
             "the other window did not come over the chat window");

    QVERIFY2(host.click(host.main(layout::imgChat)), host.why());
    QVERIFY2(QTest::qWaitFor([&] { return above(chatId, coverId); }, Participant::kWaitMs),
             "the chat window stayed behind the other window");
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const auto active = x.windowsNamed(QStringLiteral("-root"),
                                                        QStringLiteral("_NET_ACTIVE_WINDOW"));
                     return active && *active == QList<quint32>{chatId};
                 },
                 Participant::kWaitMs),
             "the chat window did not get the keyboard");
}

void TstE2eWindow::cleanup() {
    // A failure leaves a picture of what the player saw.
    QString folder = qEnvironmentVariable("KELVARN_E2E_SHOTS");
    if (QTest::currentTestFailed() && folder.isEmpty())
        folder = QDir::currentPath();
    if (folder.isEmpty() || !m_host || m_host->lastScreen().isNull())
        return;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(
        QStringLiteral("window-%1.png").arg(QLatin1String(QTest::currentTestFunction())));
    if (m_host->lastScreen().save(file))
        qInfo("the host's screen: %s", qPrintable(file));
}

void TstE2eWindow::cleanupTestCase() {
    m_host.reset();
}

QTEST_GUILESS_MAIN(TstE2eWindow)
#include "tst_e2e_window.moc"
