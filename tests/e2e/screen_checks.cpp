/*
 * Prepares the machine for a host and reads results off screenshots. Before a host starts, one
 * function waits for the fixed drawing port to be free, and on failure it lists the kernel's
 * sockets on that port. Another picks a free control port. The rest judge status-label colours by
 * pixel counts, and compare two screens with a per-channel tolerance and a small share of pixels
 * allowed to differ.
 */
#include "screen_checks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace e2e {

namespace {
// A bold status word has well over this many pixels in its full colour.
constexpr int kMinTextPixels = 40;

// The kernel's table rows of TCP sockets whose own port is `port` (states in
// hex as the kernel writes them: 01 established, 05 fin-wait-2, 06 time-wait,
// 08 close-wait, 0A listening), to say what holds a port a test needs.
QString socketsOnPort(quint16 port) {
    // The port is written as four upper-case hex digits: 49300 becomes ":C094 ". The local-address
    // cell gets a trailing space and is compared as a suffix, so only its port part matches.
    // Header rows never match.
    const QString own = QStringLiteral(":%1 ").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    QString rows;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        for (const QString& line : QString::fromLatin1(f.readAll()).split('\n')) {
            const QStringList cells = line.simplified().split(' ');
            if (cells.size() > 3 && (cells[1] + ' ').endsWith(own))
                rows += QStringLiteral("%1 local %2 remote %3 state %4\n")
                            .arg(QString::fromLatin1(table), cells[1], cells[2], cells[3]);
        }
    }
    return rows.isEmpty() ? QStringLiteral("none listed\n") : rows;
}
} // namespace

QString waitForDrawingPort() {
    QTcpServer probe;
    QElapsedTimer clock;
    clock.start();
    // Retries every 500 ms until the limit. The probe's socket closes when the function returns,
    // which frees the port again.
    while (!probe.listen(QHostAddress::Any, kDrawingPort) && clock.elapsed() < kDrawingPortWaitMs)
        QTest::qWait(500);
    if (probe.isListening())
        return {};
    return QStringLiteral("the drawing port %1 is in use (%2); stop whatever holds it, such as a "
                          "running Kelvarn host, and run again. Sockets on it:\n%3")
        .arg(kDrawingPort)
        .arg(probe.errorString(), socketsOnPort(kDrawingPort));
}

// Port 0 lets the kernel pick one, so the port is free only at this moment. A pick that happens to
// be the drawing port is refused with 0.
quint16 freeControlPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0) || probe.serverPort() == kDrawingPort)
        return 0;
    return probe.serverPort();
}

// The expected colour needs at least kMinTextPixels pixels in the label, and each of the other two
// needs none.
bool statusShows(const QImage& screen, QRect label, std::uint32_t colour) {
    for (std::uint32_t c : {kGreen, kTeal, kRedOrange}) {
        const int n = countColour(screen, label, fromBgr(c));
        if (c == colour ? n < kMinTextPixels : n > 0)
            return false;
    }
    return true;
}

// Pictures of different sizes count every pixel of a as different.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > kScreenLevels ||
                 std::abs(qGreen(p) - qGreen(q)) > kScreenLevels ||
                 std::abs(qBlue(p) - qBlue(q)) > kScreenLevels;
        }
    return n;
}

bool samePicture(const QImage& a, const QImage& b) {
    // The allowance uses integer division: a screen of 863 x 717 = 618771 pixels may differ in
    // 618.
    return differingPixels(a, b) <= a.width() * a.height() / kScreenNoiseShare;
}

} // namespace e2e
