// A bounded soak of late joining and coming back: a real host in a process of
// its own, three real clients (main windows in this process) that each reach
// it through a relay of their own, draw, stamp markers, erase, and now and
// then lose their connection (the relay cuts it) and come back by
// themselves. The host clears its board now and then. Half way one client
// draws until the host's story is full (late joiners then see only part of
// the board), and the host clears it. At the end every client's board must
// equal the host's, and the host's memory must not have grown by more than
// the story's bound.
//
//   soak_latecomers [--minutes M] [--seed S] [--keep DIR]
//
// With --keep, every board that differs from the host's is saved there next
// to the host's.
//
// Not a CTest test: it takes minutes. scripts/soak runs it.

#include "player.h"
#include "relay.h"
#include "wire_peer.h"

#include "board/board.h"
#include "board/tools.h"
#include "session/session.h"
#include "session/story.h"
#include "shell/frmKelvarn.h"
#include "shell/main_controls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>

#include <unistd.h>

using namespace kelvarn;
using namespace kelvarn::test;

namespace {

// The story's bound in bytes, with what its bookkeeping and a replay in
// progress may add: see BoardStory.
constexpr double kStoryBoundMiB = 7.0;
// What the host's process may grow besides the story: socket buffers and the
// allocator's own slack.
constexpr double kSlackMiB = 6.0;
// How long a client that came back waits before it draws: its replay first.
constexpr qint64 kSettleMs = 2000;
// The pause between two actions once every board is free. Items of two
// participants that travel on different channels have no order but time:
// a marker can wait behind a roster line (a packet without end mark waits
// for the acknowledgement of the one before, and a pause of 25 ms) while a
// later eraser stroke passes it on the drawing channel. The pause is longer
// than such a wait, so that every board sees the host's order.
constexpr int kPauseMs = 200;

double rssMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// ---------------------------------------------------------------- the host process

// Hosts on the given ports and answers lines on its standard input:
// "board <file>" saves the board and says "saved", "clear" presses Clear,
// "story" tells the story's size and whether it is full.
int runHost(quint16 port, quint16 drawPort) {
    Player host(port, drawPort, QStringLiteral("Host"));
    host.host();
    std::printf("%s\n", qPrintable(host.status()));
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("board ")) {
                host.board().picMap().image().save(QString::fromLocal8Bit(line.mid(6)), "PNG");
                std::printf("saved %zu\n", host.session().latecomers().story().size());
            } else if (line == "story") {
                std::printf("story %zu %s\n", host.session().latecomers().story().size(),
                            host.session().storyFull() ? "full" : "growing");
            } else if (line == "clear") {
                host.board().clear();
                std::printf("cleared\n");
            }
            std::fflush(stdout);
        }
    });
    return QCoreApplication::exec();
}

// ---------------------------------------------------------------- the clients

struct Client {
    std::unique_ptr<Relay> control, drawing;
    std::unique_ptr<Player> player;
    QElapsedTimer connectedFor;
    int drops = 0;
    bool wasConnected = false;

    bool ready() {
        const bool connected = player->status() == QLatin1String("Connected");
        if (connected && !wasConnected)
            connectedFor.start();
        wasConnected = connected;
        return connected && connectedFor.elapsed() > kSettleMs;
    }
};

// A stroke of whole multiples of five moves, one pixel each, straight along
// one axis: the drawer's own board, which draws every move, and the others,
// which join every fifth, draw the same pixels.
QList<QPoint> straightStroke(QRandomGenerator& random) {
    const bool across = random.bounded(2) == 0;
    const int moves = 5 * (4 + random.bounded(30));
    QPoint p(20 + random.bounded(600), 20 + random.bounded(580));
    QList<QPoint> points{p};
    const int step = random.bounded(2) == 0 ? 1 : -1;
    for (int i = 0; i < moves; ++i) {
        p += across ? QPoint(step, 0) : QPoint(0, step);
        points << p;
    }
    return points;
}

// A long stroke back and forth along one line: as many items as the story
// takes in a few hundred strokes, and the same pixels on every board.
QList<QPoint> burstStroke(QRandomGenerator& random) {
    QPoint p(40 + random.bounded(400), 20 + random.bounded(590));
    QList<QPoint> points{p};
    int step = 1;
    for (int i = 0; i < 4995; ++i) {
        if (i % 200 == 0 && i > 0)
            step = -step;
        p += QPoint(step, 0);
        points << p;
    }
    return points;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("KELVARN_LOOKUP_URL");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--host"))
        return runHost(quint16(args[2].toUInt()), quint16(args[3].toUInt()));

    double minutes = 3;
    quint32 seed = 1;
    QString keep;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--minutes"))
            minutes = args[++i].toDouble();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[++i].toUInt();
        else if (args[i] == QLatin1String("--keep"))
            keep = args[++i];
    }
    QRandomGenerator random(seed);

    const quint16 port = freePort();
    const quint16 drawPort = freePort();
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--host"), QString::number(port), QString::number(drawPort)});
    if (!host.waitForStarted() || !host.waitForReadyRead(10'000) ||
        !host.readLine().startsWith("Host Ready")) {
        std::printf("the host did not start\n");
        return 1;
    }
    const auto ask = [&](const QByteArray& line) {
        host.write(line + '\n');
        host.waitForBytesWritten();
        QElapsedTimer wait;
        wait.start();
        while (!host.canReadLine() && wait.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return host.readLine().trimmed();
    };

    QList<std::shared_ptr<Client>> clients;
    for (const char* name : {"Ann", "Bob", "Cid"}) {
        auto c = std::make_shared<Client>();
        c->control = std::make_unique<Relay>();
        c->drawing = std::make_unique<Relay>();
        c->control->start(port);
        c->drawing->start(drawPort);
        c->player = std::make_unique<Player>(c->control->port(), c->drawing->port(),
                                             QString::fromLatin1(name));
        c->player->join();
        clients << c;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10'000 &&
           !std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->ready(); }))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double rssStart = rssMiB(host.processId());
    std::printf("soak for %.1f minutes, seed %u; host memory at the start %.1f MiB\n", minutes,
                seed, rssStart);
    std::fflush(stdout);

    // One action at a time, a little apart, so that the boards agree on who
    // draws: the drawing lock is advisory, and two strokes at once join up
    // differently on every board.
    int strokes = 0, markers = 0, erasures = 0, drops = 0, clears = 0;
    double rssMax = rssStart;
    QElapsedTimer sinceClear;
    sinceClear.start();
    bool filled = false;
    const qint64 endMs = qint64(minutes * 60'000);
    while (clock.elapsed() < endMs) {
        // The lock is announced on the control channel, the stroke travels on
        // the drawing channel: a stroke's last items may reach the host after
        // its release. The next action waits until every board is free and
        // a moment more.
        (void)QTest::qWaitFor(
            [&] {
                return std::none_of(clients.begin(), clients.end(),
                                    [](auto& c) { return c->player->board().blnBoardLocked(); });
            },
            2000);
        QTest::qWait(kPauseMs);
        rssMax = std::max(rssMax, rssMiB(host.processId()));
        if (sinceClear.elapsed() > 45'000) {
            ask("clear");
            ++clears;
            sinceClear.start();
            continue;
        }
        Client& c = *clients[int(random.bounded(clients.size()))];
        if (!c.ready())
            continue;
        Player& p = *c.player;
        if (!filled && clock.elapsed() > endMs / 2) {
            // Past the story's bound, then a fresh start.
            filled = true;
            p.board().toolReleased(Tool::Pen, Qt::LeftButton);
            const int strokes = int(BoardStory::kMaxItems / 1000) + 10;
            for (int i = 0; i < strokes; ++i) {
                p.stroke(burstStroke(random));
                QTest::qWait(60);
            }
            QTest::qWait(2000);
            rssMax = std::max(rssMax, rssMiB(host.processId()));
            std::printf("after %d long strokes: %s, host memory %.1f MiB\n", strokes,
                        ask("story").constData(), rssMiB(host.processId()));
            std::fflush(stdout);
            ask("clear");
            ++clears;
            sinceClear.start();
            continue;
        }
        const int action = int(random.bounded(100));
        if (action < 4) {
            // The network drops this client; it comes back by itself.
            c.control->cut();
            c.drawing->cut();
            ++c.drops;
            ++drops;
        } else if (action < 12) {
            p.board().toolReleased(random.bounded(2) ? Tool::Attack : Tool::Defend, Qt::LeftButton);
            const QPoint at(20 + random.bounded(620), 20 + random.bounded(590));
            QTest::mouseClick(&p.form.boardView(), Qt::RightButton, {}, at);
            ++markers;
        } else if (action < 20) {
            p.board().toolReleased(Tool::Eraser, Qt::LeftButton);
            p.stroke(straightStroke(random));
            ++erasures;
        } else {
            p.board().toolReleased(Tool::Pen, Qt::LeftButton);
            p.stroke(straightStroke(random));
            ++strokes;
        }
    }

    // Everybody back, everything drawn, then the boards side by side.
    clock.restart();
    while (clock.elapsed() < 90'000 &&
           !std::all_of(clients.begin(), clients.end(), [](auto& c) { return c->ready(); }))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(2000);
    const double rssEnd = rssMiB(host.processId());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("host.png"));
    const QByteArray saved = ask("board " + file.toLocal8Bit());
    const QImage hostBoard(file);
    bool same = !hostBoard.isNull();
    std::printf("%d strokes, %d markers, %d erasures, %d drops, %d clears; host story: %s items\n",
                strokes, markers, erasures, drops, clears, saved.mid(6).constData());
    for (const auto& c : clients) {
        const qsizetype differ = differingPixels(c->player->picture(), hostBoard);
        std::printf("%s: %s, %d drops, %lld pixels differ from the host's board\n",
                    qPrintable(c->player->c.txtUser->text()), qPrintable(c->player->status()),
                    c->drops, static_cast<long long>(differ));
        same = same && differ == 0;
        if (differ != 0 && !keep.isEmpty() && QDir().mkpath(keep)) {
            hostBoard.save(QDir(keep).filePath(QStringLiteral("host.png")));
            c->player->picture().save(
                QDir(keep).filePath(c->player->c.txtUser->text() + QStringLiteral(".png")));
        }
    }
    const double grown = rssEnd - rssStart;
    const bool bounded = rssMax - rssStart <= kStoryBoundMiB + kSlackMiB;
    std::printf("host memory: %.1f MiB at the start, %.1f MiB at most, %.1f MiB at the end "
                "(grown %.1f MiB; bound %.0f MiB story + %.0f MiB slack): %s\n",
                rssStart, rssMax, rssEnd, grown, kStoryBoundMiB, kSlackMiB,
                bounded ? "within" : "NOT within");
    std::printf("every board equals the host's: %s\n", same ? "yes" : "NO");
    host.closeWriteChannel();
    host.waitForFinished(5000);
    return same && bounded ? 0 : 1;
}
