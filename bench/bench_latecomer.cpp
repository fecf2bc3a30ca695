// Latecomers: how fast the board's story reaches a peer that joins late, and
// what the replay does to the relay between the other peers.
//
//   bench_latecomer [--quick] [--items N] [--rounds N] [--receivers N] [--part 1|2|3]
//                   [--no-pin]
//
// A real Kelvarn host (the main window, offscreen) holds a story of N items
// (50,000 by default) in three mixes, all along one stroke that wanders over
// the whole board and crosses itself again and again:
// - strokes only;
// - typical: a marker and an eraser tap every 1000 items, a class icon
//   every 2500;
// - dense: a marker every 200 items, an eraser tap every 500, a class icon
//   every 1000, so that later strokes cross them again and again: the hard
//   case for the order across channels, which needs a switch of channel
//   for nearly every marker.
//
// 1. Raw late peers on a thread of their own join one after another; each is
//    timed from its drawing connection to the last story item in, and checks
//    that every item came once, on its own channel.
// 2. A real late client (a second main window in the same process) is timed
//    from Connect to a board equal to the host's.
// 3. One sender and N receivers relay strokes at 200 items/s (bench_relay's
//    driver) while late peers join one after another; the relay latency of
//    the items sent during a replay is compared with the rest.

#include "bench_support.h"
#include "late_peer.h"
#include "relay_driver.h"

#include "board/board.h"
#include "common/classes.h"
#include "player.h"
#include "session/replay.h"
#include "session/session.h"
#include "session/story.h"
#include "shell/main_controls.h"
#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"
#include "wire_peer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

using namespace kelvarn;
using namespace kelvarn::bench;
using namespace std::chrono_literals;

namespace {

constexpr double kRelayRate = 200;     // items per second between the other peers
constexpr double kTargetSeconds = 1.0; // a story of 50,000 items in under this
constexpr double kTargetRelayP99Us = 10'000;

struct Options {
    bool quick = false;
    bool pin = true;
    int items = 50'000;
    int rounds = 5;
    int receivers = 8;
    int part = 0; // 0: all
};

enum class Mix { Strokes, Typical, Dense };

const char* mixName(Mix mix) {
    switch (mix) {
    case Mix::Strokes:
        return "strokes only";
    case Mix::Typical:
        return "typical";
    case Mix::Dense:
        return "dense";
    }
    return "";
}

std::vector<std::string> makeStory(int items, Mix mix) {
    std::vector<std::string> story;
    story.reserve(std::size_t(items));
    for (int n = 0; n < items; ++n) {
        const QPoint p = strokeWalk(n);
        // Every how many items an icon, a marker, an eraser tap.
        const int icon = mix == Mix::Dense ? 1000 : 2500;
        const int marker = mix == Mix::Dense ? 200 : 1000;
        const int eraser = mix == Mix::Dense ? 500 : 1000;
        const bool mixed = mix != Mix::Strokes;
        QByteArray packet;
        if (mixed && n % icon == icon - 1)
            packet = (wire::ClassIcon{
                QLatin1String(kSoldierClasses[std::size_t(n / icon) % kSoldierClasses.size()].code),
                p.x(), p.y()}
                          .encode());
        else if (mixed && n % marker == marker - 1)
            packet = (wire::Marker{(n / marker) % 2 ? 0x0000FFFFu : 0x00FF0080u,
                                   QString::number((n / marker) % 2 ? 990 : 1440), p.x(), p.y()}
                          .encode());
        else if (mixed && n % eraser == eraser / 2)
            packet = (wire::Erase{p.x(), p.y()}.encode());
        else if (n % 40 == 0)
            packet = (wire::StrokePoint{0x0000FF00, p.x(), p.y()}.encode());
        else
            packet = (wire::StrokeLine{0x0000FF00, p.x(), p.y()}.encode());
        story.push_back(packet.toStdString());
    }
    return story;
}

// Lets the GUI thread's event loop run until `done` says so, looking every
// millisecond.
void runUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    look.start(1);
    if (!done())
        loop.exec();
}

// The host is the tests' Player, a main window on ports of its own. It
// starts hosting, and its board takes the story: drawn on its board and
// recorded as its own items. The reason when hosting fails.
std::string hostTheStory(test::Player& host, const std::vector<std::string>& story) {
    host.host();
    if (host.status() != QLatin1String("Host Ready"))
        return "the host did not start: " + host.prompts.lastText().toStdString();
    for (const std::string& s : story) {
        const QByteArray packet = QByteArray::fromStdString(s);
        if (const auto item = wire::decodeItem(packet))
            host.board().RenderBoardItem(*item);
        host.session().sendItemToEveryone(*wire::decodeItem(packet));
    }
    return {};
}

// Where the replay of the host's story switches channel.
int switches(test::Player& host) {
    const auto chapter = host.session().latecomers().story().chapter();
    const auto runs = planRuns(*chapter, 0, chapter->size(), 0);
    return runs.empty() ? 0 : int(runs.size()) - 1;
}

// ---------------------------------------------------------------- 1. raw late peers

struct ReplayFigures {
    std::vector<double> seconds;
    std::size_t anchors = 0;
    std::size_t bytes = 0;
    int switches = 0;
    std::string error;
};

ReplayFigures replayToRawPeers(Mix mix, const Options& o) {
    ReplayFigures f;
    const std::vector<std::string> story = makeStory(o.items, mix);
    test::Player host(test::freePort(), test::freePort(), QStringLiteral("Host"));
    f.error = hostTheStory(host, story);
    if (!f.error.empty())
        return f;
    f.switches = switches(host);
    for (int round = 0; round < o.rounds && f.error.empty(); ++round) {
        LatePeer peer(story);
        LatePeer::Result r;
        std::atomic<bool> done{false};
        const std::unique_ptr<QThread> t(QThread::create([&] {
            if (o.pin)
                pinToCpu(1);
            r = peer.join(host.controlPort, host.session().drawPort(), 30'000);
            done = true;
        }));
        t->start();
        runUntil([&] { return done.load(); }, 40'000);
        t->wait();
        if (!r.ok) {
            f.error = r.error;
            break;
        }
        f.seconds.push_back(r.seconds);
        f.anchors = r.anchors;
        f.bytes = r.bytes;
        runUntil([] { return false; }, 200); // the host sees it go
    }
    return f;
}

// ---------------------------------------------------------------- 2. a real late client

struct ClientFigures {
    double seconds = 0;
    bool same = false;
    std::string error;
};

ClientFigures replayToClient(Mix mix, const Options& o) {
    ClientFigures f;
    const std::vector<std::string> story = makeStory(o.items, mix);
    test::Player host(test::freePort(), test::freePort(), QStringLiteral("Host"));
    f.error = hostTheStory(host, story);
    if (!f.error.empty())
        return f;
    test::Player client(host.controlPort, host.session().drawPort(), QStringLiteral("Late"));
    // The boxes filled first, so that the clock starts at Connect.
    MainControls& c = client.c;
    c.txtJoinIP->setText(QStringLiteral("127.0.0.1"));
    c.txtPort->setText(QString::number(client.controlPort));
    std::size_t received = 0;
    QObject::connect(&client.session(), &Session::itemReceived, [&] { ++received; });
    QElapsedTimer clock;
    clock.start();
    client.form.imgConnect_Click();
    runUntil([&] { return received >= story.size(); }, 60'000);
    // Anchoring points may follow; the board is done when it equals the host's.
    const QImage target = host.picture();
    runUntil([&] { return client.picture() == target; }, 10'000);
    f.seconds = double(clock.nsecsElapsed()) * 1e-9;
    f.same = client.picture() == target;
    if (received < story.size())
        f.error = "only " + std::to_string(received) + " items arrived";
    return f;
}

// ---------------------------------------------------------------- 3. the relay meanwhile

struct RelayFigures {
    std::vector<double> during, outside; // latencies, µs
    double longestTurnMs = 0;            // the host's event loop: its longest time away
    int replays = 0;
    double replaySeconds = 0; // median
    bool complete = false;
    std::string error;
};

RelayFigures relayDuringReplays(const Options& o) {
    RelayFigures f;
    const std::vector<std::string> story = makeStory(o.items, Mix::Dense);
    test::Player host(test::freePort(), test::freePort(), QStringLiteral("Host"));
    f.error = hostTheStory(host, story);
    if (!f.error.empty())
        return f;

    RelayDriver driver(host.controlPort, host.session().drawPort(), o.receivers);
#if defined(__linux__)
    driver.setHostThread(pthread_self());
#endif
    const int lateComers = o.quick ? 3 : 8;
    // Long enough for every late peer to take the dense story in (about
    // 2.5 s each) while the relay goes on.
    const double seconds = 2.0 + lateComers * 3.0;
    RelayDriver::Run run;
    std::string driverError;
    std::atomic<bool> connected{false}, relayDone{false}, lateDone{false};
    std::thread relay([&] {
        if (o.pin)
            pinToCpu(1);
        if (!driver.connectAll(driverError)) {
            relayDone = true;
            return;
        }
        connected = true;
        run = driver.run(kRelayRate, int(kRelayRate * seconds), 3000ms);
        relayDone = true;
    });
    std::vector<std::pair<std::int64_t, std::int64_t>> windows;
    std::vector<double> replaySeconds;
    // The late peers wait on an event loop of their own: a QThread's.
    const std::unique_ptr<QThread> late(QThread::create([&] {
        if (o.pin)
            pinToCpu(1);
        while (!connected && !relayDone)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(1000ms);
        for (int k = 0; k < lateComers && !relayDone; ++k) {
            LatePeer peer(story);
            const LatePeer::Result r =
                peer.join(host.controlPort, host.session().drawPort(), 30'000);
            if (!r.ok) {
                f.error = "late peer: " + r.error;
                break;
            }
            windows.emplace_back(r.startNs, r.endNs);
            replaySeconds.push_back(r.seconds);
            std::this_thread::sleep_for(200ms);
        }
        lateDone = true;
    }));
    late->start();
    // How long the host's event loop is away at a time while late peers
    // join: a 1 ms timer that comes late by that much.
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (connected && !lateDone)
            f.longestTurnMs = std::max(f.longestTurnMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    tick.start(1);
    runUntil([&] { return relayDone.load() && lateDone.load(); }, 120'000);
    relay.join();
    late->wait();
    driver.closeAll();
    runUntil([] { return false; }, 200);
    if (!driverError.empty()) {
        f.error = "relay: " + driverError;
        return f;
    }
    f.complete = run.complete && run.intact;
    f.replays = int(windows.size());
    f.replaySeconds = median(replaySeconds);
    for (std::size_t i = 0; i < run.latencyUs.size(); ++i) {
        const std::int64_t sent = run.latencySentNs[i];
        const bool during = std::any_of(windows.begin(), windows.end(), [&](const auto& w) {
            return sent >= w.first && sent <= w.second;
        });
        (during ? f.during : f.outside).push_back(run.latencyUs[i]);
    }
    return f;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--quick")) {
            o.quick = true;
            o.rounds = 2;
        } else if (a == QLatin1String("--items") && i + 1 < argc) {
            o.items = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        } else if (a == QLatin1String("--rounds") && i + 1 < argc) {
            o.rounds = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        } else if (a == QLatin1String("--receivers") && i + 1 < argc) {
            o.receivers = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        } else if (a == QLatin1String("--part") && i + 1 < argc) {
            o.part = QString::fromLocal8Bit(argv[++i]).toInt();
        } else if (a == QLatin1String("--no-pin")) {
            o.pin = false;
        }
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("KELVARN_LOOKUP_URL");
    QApplication app(argc, argv);
    const Options o = parse(argc, argv);
    const bool pinned = o.pin && cpuCount() >= 2 && pinToCpu(0);
    const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    bool ok = true;

    std::printf("latecomer benchmark on %s\n", describeMachine().c_str());
    std::printf("host thread %s; peers on their own thread%s; loopback; story of %d items\n\n",
                pinned ? "pinned to CPU 0" : "not pinned", pinned ? " on CPU 1" : "", o.items);

    std::vector<std::pair<Mix, double>> slowest;
    if (o.part == 0 || o.part == 1) {
        std::printf("1. the story to a raw late peer (%d rounds)\n", o.rounds);
        std::printf("mix            switches  anchors  bytes      median s  max s    MB/s\n");
        for (Mix mix : {Mix::Strokes, Mix::Typical, Mix::Dense}) {
            const ReplayFigures f = replayToRawPeers(mix, o);
            if (!f.error.empty() || f.seconds.empty()) {
                std::printf("%-13s  failed: %s\n", mixName(mix), f.error.c_str());
                ok = false;
                continue;
            }
            const double m = median(f.seconds);
            slowest.emplace_back(mix, percentile(f.seconds, 100));
            std::printf("%-13s  %8d  %7zu  %9zu  %8.3f  %7.3f  %6.1f\n", mixName(mix), f.switches,
                        f.anchors, f.bytes, m, percentile(f.seconds, 100),
                        double(f.bytes) / m / 1e6);
            std::fflush(stdout);
        }
    }
    if (o.part == 0 || o.part == 2) {
        std::printf("\n2. the story to a real late client in the same process\n");
        for (Mix mix : {Mix::Strokes, Mix::Dense}) {
            const ClientFigures client = replayToClient(mix, o);
            if (!client.error.empty() || !client.same)
                ok = false;
            std::printf("%-13s  Connect to a board equal to the host's: %.3f s, %s%s%s\n",
                        mixName(mix), client.seconds, client.same ? "equal" : "NOT equal",
                        client.error.empty() ? "" : ", ", client.error.c_str());
            std::fflush(stdout);
        }
    }
    RelayFigures relay;
    if (o.part == 0 || o.part == 3) {
        std::printf(
            "\n3. relay between %d receivers at %.0f items/s while late peers join (dense)\n",
            o.receivers, kRelayRate);
        relay = relayDuringReplays(o);
        if (!relay.error.empty()) {
            std::printf("failed: %s\n", relay.error.c_str());
            ok = false;
        } else {
            std::printf("replays: %d, median %.3f s; relay %s; the host's event loop away for "
                        "%.1f ms at most\n",
                        relay.replays, relay.replaySeconds,
                        relay.complete ? "complete, intact, in order" : "INCOMPLETE",
                        relay.longestTurnMs);
            std::printf("latency during replays:  p50 %.2f ms  p99 %.2f ms  max %.2f ms  (%zu "
                        "deliveries)\n",
                        percentile(relay.during, 50) / 1000, percentile(relay.during, 99) / 1000,
                        percentile(relay.during, 100) / 1000, relay.during.size());
            std::printf("latency otherwise:       p50 %.2f ms  p99 %.2f ms  max %.2f ms  (%zu "
                        "deliveries)\n",
                        percentile(relay.outside, 50) / 1000, percentile(relay.outside, 99) / 1000,
                        percentile(relay.outside, 100) / 1000, relay.outside.size());
        }
    }

    std::printf("\ntargets\n");
    for (const auto& [mix, seconds] : slowest)
        std::printf("%s: the story reaches a late peer in under %.0f s: slowest %.3f s, %s\n",
                    mixName(mix), kTargetSeconds, seconds, verdict(seconds < kTargetSeconds));
    if (relay.error.empty() && (o.part == 0 || o.part == 3))
        std::printf("relay p99 during a replay under %.0f ms: %.2f ms, %s\n",
                    kTargetRelayP99Us / 1000, percentile(relay.during, 99) / 1000,
                    verdict(relay.complete && percentile(relay.during, 99) < kTargetRelayP99Us));
    return ok ? 0 : 1;
}
