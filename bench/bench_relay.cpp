// The relay under load: a real Kelvarn host (the main window, shown
// offscreen, rendering every item) with 1, 8 and 32 receiving peers and one
// sending peer, all raw TCP on loopback and driven from a thread of their
// own. Next to it, in the same run, the same peers against a bare forwarder.
//
//   bench_relay [--quick] [--rounds N] [--verbose] [--receivers 1,8,32]
//               [--host kelvarn|floor|both] [--no-pin]
//
// Every size runs three rounds (one with --quick) and the median counts.
// For each size it reports the send-to-arrival latency at 200 items/s, the
// largest rate the host held (every item arrived at every receiver, unchanged
// and in order, and the 99th percentile stayed under 20 ms, so no queue was
// building up), the deliveries per second at that rate, and the host's CPU
// time per item.

#include "bare_forwarder.h"
#include "bench_support.h"
#include "relay_driver.h"

#include "player.h"
#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"
#include "wire_peer.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

using namespace kelvarn;
using namespace kelvarn::bench;
using namespace std::chrono_literals;

namespace {

constexpr double kLatencyRate = 200;        // items per second of the latency run
constexpr double kHeldP99Us = 20'000;       // above this a queue is building up
constexpr double kFirstRate = 250;          // the search doubles from here
constexpr double kRateCap = 16'384'000;     // and stops here: past any rate a host holds
constexpr auto kDrain = 3000ms;             // wait for stragglers after the last send
constexpr int kWatchdogMs = 10 * 60 * 1000; // one host, one size: never longer than this

struct Options {
    bool quick = false;
    bool pin = true;
    bool verbose = false;
    bool kelvarn = true; // --host kelvarn|floor|both
    bool floor = true;
    int rounds = 3; // --rounds N; --quick makes it 1
    std::vector<int> receivers{1, 8, 32};
    bool relay = true; // --chat-only turns it off
    bool chat = true;  // --no-chat turns it off
};

// Chat through the host, paced: kChatAuthors of kChatReceivers peers write
// lines at kChatRate each; then every receiver writes at that rate, more than
// a slot can carry, to find what it carries.
constexpr int kChatReceivers = 8;
constexpr int kChatAuthors = 3;
constexpr double kChatRate = 10; // lines per second and author

struct ChatFigures {
    bool ok = false;
    std::string error;
    RelayDriver::ChatRun normal; // kChatAuthors writing
    RelayDriver::ChatRun full;   // every receiver writing
};

struct Figures {
    bool ok = false;
    std::string error;
    double p50 = 0, p99 = 0, max = 0; // µs, at kLatencyRate
    bool latencyComplete = false;
    double heldRate = 0;            // items/s
    double deliveriesPerS = 0;      // at the held rate, measured
    double cpuPerItemUs = 0;        // host CPU per item at the held rate
    double latencyCpuPerItemUs = 0; // host CPU per item at kLatencyRate, one item per read
    double deliveriesPerCpuS = 0;
    bool driverBound = false; // the sender could not go faster than the host
    bool lost = false;        // a run ended with items missing for good
};

bool held(const RelayDriver::Run& r) {
    return r.complete && r.intact && percentile(r.latencyUs, 99) <= kHeldP99Us &&
           r.sentRate >= 0.9 * r.offeredRate;
}

// Everything the peers do for one host and one size, on the driver thread.
Figures drive(RelayDriver& driver, const Options& o) {
    Figures f;
    if (!driver.connectAll(f.error))
        return f;
    const double stepSeconds = o.quick ? 0.25 : 0.5;
    const int latencyItems = int(kLatencyRate * (o.quick ? 1.0 : 3.0));

    driver.run(kLatencyRate, 100, kDrain); // warm-up
    if (!driver.sync(f.error))
        return f;
    const auto lat = driver.run(kLatencyRate, latencyItems, kDrain);
    f.latencyComplete = lat.complete && lat.intact;
    f.p50 = percentile(lat.latencyUs, 50);
    f.p99 = percentile(lat.latencyUs, 99);
    f.max = percentile(lat.latencyUs, 100);
    f.latencyCpuPerItemUs = lat.hostCpuSeconds * 1e6 / lat.items;
    if (!driver.sync(f.error))
        return f;

    RelayDriver::Run best;
    double bestRate = 0, failedRate = 0;
    // A rate counts as held when a run at it passes; a shared machine can
    // spoil one run, so a failed rate gets a second chance.
    const auto step = [&](double rate) {
        for (int attempt = 0; attempt < 2 && !f.lost; ++attempt) {
            const int items = std::max(200, int(rate * stepSeconds));
            const auto r = driver.run(rate, items, kDrain);
            std::string error;
            const bool clean = driver.sync(error);
            const double p99 = percentile(r.latencyUs, 99);
            if (o.verbose)
                std::printf("    step %7.0f it/s: sent %6d at %7.0f it/s, delivered %8lld of "
                            "%8lld, p99 %8.0f µs, %s%s%s, %.2f s, host CPU %.2f s\n",
                            rate, items, r.sentRate, static_cast<long long>(r.deliveries),
                            static_cast<long long>(items) * r.receivers, p99,
                            r.complete ? "complete" : "INCOMPLETE", r.intact ? "" : ", NOT intact",
                            clean ? "" : (", sync failed: " + error).c_str(), r.seconds,
                            r.hostCpuSeconds);
            // Items still missing after the drain, or anything garbled, end the search.
            if (!r.complete || !r.intact || !clean)
                f.lost = true;
            const bool fine = !f.lost && p99 <= kHeldP99Us;
            if (fine && r.sentRate < 0.9 * r.offeredRate)
                f.driverBound = true; // only the sender's pace fell short
            if (held(r) && clean) {
                best = r;
                bestRate = rate;
                return true;
            }
        }
        failedRate = rate;
        return false;
    };
    for (double rate = kFirstRate; rate <= kRateCap && !f.lost; rate *= 2)
        if (!step(rate))
            break;
    if (failedRate > 0 && bestRate > 0 && !f.lost) {
        // Narrow the gap between the last rate held and the first one that was not.
        for (int i = 0; i < (o.quick ? 2 : 3) && !f.lost; ++i)
            step((bestRate + failedRate) / 2);
    }
    f.heldRate = bestRate;
    if (bestRate > 0) {
        f.deliveriesPerS = best.seconds > 0 ? double(best.deliveries) / best.seconds : 0;
        f.cpuPerItemUs = best.hostCpuSeconds * 1e6 / best.items;
        f.deliveriesPerCpuS =
            best.hostCpuSeconds > 0 ? double(best.deliveries) / best.hostCpuSeconds : 0;
    }
    f.ok = true;
    return f;
}

ChatFigures driveChat(RelayDriver& driver, const Options& o) {
    ChatFigures f;
    if (!driver.connectAll(f.error))
        return f;
    const double seconds = o.quick ? 2 : 5;
    // Drains long enough for every line: a slot falls behind when more is
    // offered than it carries, and that is what the runs are to show.
    f.normal = driver.chat(kChatAuthors, kChatRate, seconds, 20s);
    f.full = driver.chat(kChatReceivers, kChatRate, seconds / 2, 20s);
    f.ok = true;
    return f;
}

// Runs the peers against a host that lives on this (the GUI) thread, whose
// event loop runs meanwhile; `work` is what the peers do.
template <typename Work>
auto measure(quint16 controlPort, quint16 drawPort, int receivers, const Options& o, Work work) {
    RelayDriver driver(controlPort, drawPort, receivers);
#if defined(__linux__)
    driver.setHostThread(pthread_self());
#endif
    QEventLoop loop;
    decltype(work(driver)) figures;
    std::thread peers([&] {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), "relay-peers");
#endif
        if (o.pin)
            pinToCpu(1);
        figures = work(driver);
        driver.closeAll();
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { driver.abort(); });
    watchdog.start(kWatchdogMs);
    loop.exec();
    peers.join();
    // Let the host see the peers go before it is torn down.
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    return figures;
}

template <typename Result, typename Work>
Result onKelvarn(int receivers, const Options& o, Work work) {
    test::Player host(test::freePort(), test::freePort(), QStringLiteral("Host"));
    host.host();
    if (host.status() != QLatin1String("Host Ready")) {
        Result f;
        f.error = "the host did not start: " + host.prompts.lastText().toStdString();
        return f;
    }
    return measure(host.controlPort, host.session().drawPort(), receivers, o, work);
}

Figures measureKelvarn(int receivers, const Options& o) {
    return onKelvarn<Figures>(receivers, o, [&](RelayDriver& d) { return drive(d, o); });
}

Figures measureFloor(int receivers, const Options& o) {
    BareForwarder floor;
    if (!floor.start()) {
        Figures f;
        f.error = "the bare forwarder cannot listen";
        return f;
    }
    return measure(floor.controlPort(), floor.drawPort(), receivers, o,
                   [&](RelayDriver& d) { return drive(d, o); });
}

std::string rateText(const Figures& f) {
    if (f.heldRate <= 0)
        return "none";
    std::string s = std::to_string(int(f.heldRate));
    if (f.heldRate >= kRateCap)
        s = ">=" + s;
    if (f.driverBound)
        s += "*";
    return s;
}

void printRow(const char* host, int receivers, const Figures& f) {
    if (!f.ok) {
        std::printf("%9d  %-8s  failed: %s\n", receivers, host, f.error.c_str());
        return;
    }
    std::printf("%9d  %-8s  %8.0f  %8.0f  %8.0f  %-4s  %10.1f  %10s  %12.0f  %10.1f  %14.0f%s\n",
                receivers, host, f.p50, f.p99, f.max, f.latencyComplete ? "yes" : "NO",
                f.latencyCpuPerItemUs, rateText(f).c_str(), f.deliveriesPerS, f.cpuPerItemUs,
                f.deliveriesPerCpuS, f.lost ? "  (items missing after the drain)" : "");
}

double ratio(double a, double b) {
    return b > 0 ? a / b : 0;
}

// Field by field, the median of the rounds that worked; the first failure
// when none did.
Figures medianOf(const std::vector<Figures>& rounds) {
    std::vector<const Figures*> ok;
    for (const Figures& f : rounds)
        if (f.ok)
            ok.push_back(&f);
    if (ok.empty())
        return rounds.empty() ? Figures{} : rounds.front();
    const auto mid = [&](double Figures::*field) {
        std::vector<double> v;
        for (const Figures* f : ok)
            v.push_back(f->*field);
        return median(v);
    };
    Figures m = *ok.front();
    m.p50 = mid(&Figures::p50);
    m.p99 = mid(&Figures::p99);
    m.max = mid(&Figures::max);
    m.heldRate = mid(&Figures::heldRate);
    m.deliveriesPerS = mid(&Figures::deliveriesPerS);
    m.cpuPerItemUs = mid(&Figures::cpuPerItemUs);
    m.latencyCpuPerItemUs = mid(&Figures::latencyCpuPerItemUs);
    m.deliveriesPerCpuS = mid(&Figures::deliveriesPerCpuS);
    for (const Figures* f : ok) {
        m.latencyComplete = m.latencyComplete && f->latencyComplete;
        m.driverBound = m.driverBound || f->driverBound;
        m.lost = m.lost || f->lost;
    }
    return m;
}

void printChat(const char* what, const RelayDriver::ChatRun& r) {
    std::printf("  %-30s %5d lines  %6lld of %6lld delivered  %-5s %-8s  p50 %6.1f  p90 %6.1f  "
                "p99 %6.1f  max %6.1f ms  slowest peer %5.1f lines/s\n",
                what, r.lines, static_cast<long long>(r.delivered),
                static_cast<long long>(r.lines) * r.receivers, r.whole ? "whole" : "TORN",
                r.ordered ? "in order" : "OUT OF ORDER", percentile(r.latencyUs, 50) / 1000,
                percentile(r.latencyUs, 90) / 1000, percentile(r.latencyUs, 99) / 1000,
                percentile(r.latencyUs, 100) / 1000, r.slowestRate);
    if (!r.problem.empty())
        std::printf("    first torn read: %s\n", r.problem.c_str());
}

// Chat lines from a few peers through the host to every peer: each must
// arrive as a read of its own (the pacing), in order; what that costs.
bool runChat(const Options& o) {
    std::printf("\nchat through the host: %d peers, %d of them writing %.0f lines/s each "
                "(%.0f lines/s to every peer); then all %d writing (%.0f lines/s offered to "
                "each)\nlatency: send to the end of the read at the peer; a read ends at a "
                "pause of %d ms\n",
                kChatReceivers, kChatAuthors, kChatRate, kChatAuthors * kChatRate, kChatReceivers,
                kChatReceivers * kChatRate, wire::Framer::kIdleFlushMs);
    std::vector<double> p50, p90, p99, max, carried;
    bool ok = true;
    for (int round = 0; round < o.rounds; ++round) {
        const auto f = onKelvarn<ChatFigures>(kChatReceivers, o,
                                              [&](RelayDriver& d) { return driveChat(d, o); });
        if (!f.ok) {
            std::printf("  failed: %s\n", f.error.c_str());
            ok = false;
            continue;
        }
        printChat((std::to_string(kChatAuthors) + " writing").c_str(), f.normal);
        printChat((std::to_string(kChatReceivers) + " writing").c_str(), f.full);
        ok = ok && f.normal.complete && f.normal.whole && f.normal.ordered && f.full.complete &&
             f.full.whole && f.full.ordered;
        p50.push_back(percentile(f.normal.latencyUs, 50) / 1000);
        p90.push_back(percentile(f.normal.latencyUs, 90) / 1000);
        p99.push_back(percentile(f.normal.latencyUs, 99) / 1000);
        max.push_back(percentile(f.normal.latencyUs, 100) / 1000);
        carried.push_back(f.full.slowestRate);
    }
    if (!p50.empty())
        std::printf("median of %zu: %d writing: p50 %.1f, p90 %.1f, p99 %.1f, max %.1f ms; a slot "
                    "carries %.1f lines/s\n",
                    p50.size(), kChatAuthors, median(p50), median(p90), median(p99), median(max),
                    median(carried));
    std::printf("chat lines whole and in order at every peer: %s\n", ok ? "met" : "NOT met");
    return ok;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--quick")) {
            o.quick = true;
            o.rounds = 1;
        } else if (a == QLatin1String("--rounds") && i + 1 < argc) {
            o.rounds = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        } else if (a == QLatin1String("--verbose")) {
            o.verbose = true;
        } else if (a == QLatin1String("--host") && i + 1 < argc) {
            const QString which = QString::fromLocal8Bit(argv[++i]);
            o.kelvarn = which != QLatin1String("floor");
            o.floor = which != QLatin1String("kelvarn");
        } else if (a == QLatin1String("--chat-only")) {
            o.relay = false;
        } else if (a == QLatin1String("--no-chat")) {
            o.chat = false;
        } else if (a == QLatin1String("--no-pin")) {
            o.pin = false;
        } else if (a == QLatin1String("--receivers") && i + 1 < argc) {
            o.receivers.clear();
            for (const QString& n : QString::fromLocal8Bit(argv[++i]).split(','))
                if (n.toInt() > 0)
                    o.receivers.push_back(n.toInt());
        }
    }
    return o;
}

bool runRelay(const Options& o, bool pinned);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("KELVARN_LOOKUP_URL");
    QApplication app(argc, argv);
    const Options o = parse(argc, argv);
    const bool pinned = o.pin && cpuCount() >= 2 && pinToCpu(0);

    std::printf("relay benchmark on %s\n", describeMachine().c_str());
    bool allOk = true;
    if (o.relay)
        allOk = runRelay(o, pinned);
    if (o.chat)
        allOk = runChat(o) && allOk;
    return allOk ? 0 : 1;
}

namespace {

bool runRelay(const Options& o, bool pinned) {
    std::printf(
        "\nhost thread %s; peers on their own thread%s; loopback; one sender + N receivers\n",
        pinned ? "pinned to CPU 0" : "not pinned", pinned ? " on CPU 1" : "");
    std::printf("items \"L,65280:x,y++\" (a \"P\" every 40); latency at %.0f items/s; "
                "held = all arrived intact and in order with p99 <= %.0f ms\n\n",
                kLatencyRate, kHeldP99Us / 1000);
    std::printf("                          at %.0f items/s                                 at the "
                "largest rate held\n",
                kLatencyRate);
    std::printf("receivers  host      p50 µs    p99 µs    max µs  all   CPU µs/it   held it/s  "
                "deliveries/s  CPU µs/it  deliveries/CPU-s\n");
    std::fflush(stdout);

    bool allOk = true;
    struct Pair {
        int receivers;
        Figures kelvarn, floor;
    };
    std::vector<Pair> pairs;
    for (int n : o.receivers) {
        // Host and floor take turns, so a busy moment of the machine falls
        // on both alike; the median of the rounds is what counts.
        std::vector<Figures> kelvarn, floor;
        for (int round = 0; round < o.rounds; ++round) {
            if (o.kelvarn) {
                kelvarn.push_back(measureKelvarn(n, o));
                printRow("kelvarn", n, kelvarn.back());
                std::fflush(stdout);
            }
            if (o.floor) {
                floor.push_back(measureFloor(n, o));
                printRow("floor", n, floor.back());
                std::fflush(stdout);
            }
        }
        Pair p{n, medianOf(kelvarn), medianOf(floor)};
        if (o.rounds > 1) {
            if (o.kelvarn)
                printRow("kelvarn~", n, p.kelvarn);
            if (o.floor)
                printRow("floor~", n, p.floor);
        }
        allOk = allOk && (!o.kelvarn || p.kelvarn.ok) && (!o.floor || p.floor.ok);
        pairs.push_back(p);
    }
    if (o.rounds > 1)
        std::printf("(~ marks the median of %d rounds)\n", o.rounds);

    std::printf("\nkelvarn against the floor (same run)\n");
    std::printf("receivers  p50 ratio  p99 ratio  held-rate ratio  CPU/item ratio at %.0f/s  at "
                "the held rate\n",
                kLatencyRate);
    for (const Pair& p : pairs)
        std::printf("%9d  %9.2f  %9.2f  %15.2f  %22.2f  %13.2f\n", p.receivers,
                    ratio(p.kelvarn.p50, p.floor.p50), ratio(p.kelvarn.p99, p.floor.p99),
                    ratio(p.kelvarn.heldRate, p.floor.heldRate),
                    ratio(p.kelvarn.latencyCpuPerItemUs, p.floor.latencyCpuPerItemUs),
                    ratio(p.kelvarn.cpuPerItemUs, p.floor.cpuPerItemUs));

    std::printf("\ntargets\n");
    const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    for (const Pair& p : pairs) {
        const Figures& k = p.kelvarn;
        if (!k.ok)
            continue;
        if (p.receivers == 32)
            std::printf("%2d receivers: p99 under 5 ms at %.0f items/s: %.2f ms, %s\n", p.receivers,
                        kLatencyRate, k.p99 / 1000, verdict(k.latencyComplete && k.p99 < 5000));
        if (p.receivers > 1)
            std::printf("%2d receivers: 20,000 deliveries/s on one core: %.0f held "
                        "(%.0f per CPU-second), %s\n",
                        p.receivers, k.deliveriesPerS, k.deliveriesPerCpuS,
                        verdict(k.deliveriesPerS >= 20000));
        if (!p.floor.ok)
            continue;
        const Figures& f = p.floor;
        std::printf("%2d receivers: latency within 1.5x of the floor: p50 x%.2f, p99 x%.2f, %s\n",
                    p.receivers, ratio(k.p50, f.p50), ratio(k.p99, f.p99),
                    verdict(ratio(k.p50, f.p50) <= 1.5 && ratio(k.p99, f.p99) <= 1.5));
        std::printf("%2d receivers: held rate at least half the floor's: x%.2f, %s\n", p.receivers,
                    ratio(k.heldRate, f.heldRate), verdict(ratio(k.heldRate, f.heldRate) >= 0.5));
        // Both hold the search's top rate, so the held rates compare alike.
        std::printf("%2d receivers: CPU per delivery within 2x of the floor's: x%.2f at the held "
                    "rate, x%.2f at %.0f items/s, %s\n",
                    p.receivers, ratio(k.cpuPerItemUs, f.cpuPerItemUs),
                    ratio(k.latencyCpuPerItemUs, f.latencyCpuPerItemUs), kLatencyRate,
                    verdict(ratio(k.cpuPerItemUs, f.cpuPerItemUs) <= 2 &&
                            ratio(k.latencyCpuPerItemUs, f.latencyCpuPerItemUs) <= 2));
    }
    std::printf("\n* the sender could not keep the offered rate, so the figure is a lower bound\n");
    return allOk;
}

} // namespace
