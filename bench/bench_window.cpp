// The main window's heavier moments:
// - start-up to the first shown window, offline, in a fresh child process
//   each time (this program started again with --startup-child, doing what
//   the Kelvarn program does up to its first paint), with the child's peak
//   memory;
// - ApplyZoom to 2x;
// - a map change through the map list (cboMap_Click), the first time a
//   picture is shown (decoded from the compiled-in PNG) and once it is cached.
//
//   bench_window [Google Benchmark options]

#include "bench_support.h"
#include "gbench_summary.h"

#include "board/board.h"
#include "common/platform.h"
#include "common/prompts.h"
#include "fake_platform.h"
#include "maps/catalogue.h"
#include "maps/map_selection.h"
#include "scripted_prompts.h"
#include "shell/frmKelvarn.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child inherits the environment main sets up, including the
// offscreen platform and the temporary home.
extern char** environ;

using namespace kelvarn;
using namespace kelvarn::bench;

namespace {

// Pass marks for the summary; the memory one is compared in MB, not MiB.
constexpr double kStartUpTargetMs = 300;
constexpr double kStartUpMemoryTargetMiB = 80;
constexpr double kZoomTargetMs = 10;
constexpr double kMapChangeTargetMs = 20;
// Run count of the start-up benchmark, each run in a new process.
constexpr int kStartUpRuns = 11;

// ---------------------------------------------------------------- the child

// Sees the window's first paint.
struct FirstPaint : QObject {
    bool painted = false;
    // Returns false so the paint still reaches the window; the filter only notes it.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// What the Kelvarn program does from main() to its first shown window, with
// the moments it reached printed for the parent.
int startupChild(int argc, char** argv) {
    // Read before QApplication exists, so building the application object counts as start-up.
    const std::int64_t entered = monotonicNs();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvarn"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const std::int64_t appReady = monotonicNs();

    QtPrompts prompts;
    QtPlatform platform;
    frmKelvarn window(prompts, platform);
    prompts.setParent(&window);
    const std::int64_t built = monotonicNs();
    window.Form_Load();
    const std::int64_t loaded = monotonicNs();
    // Centres the window on the primary screen's available area before showing it.
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           app.primaryScreen()->availableGeometry()));
    FirstPaint first;
    window.installEventFilter(&first);
    window.show();
    // Gives up after ten seconds; painted then stays false and the child exits with 2.
    const std::int64_t giveUp = monotonicNs() + 10'000'000'000;
    // Waits for both a paint event and an exposed native window, pumping events in 5 ms slices.
    while (!(first.painted && window.windowHandle() && window.windowHandle()->isExposed()) &&
           monotonicNs() < giveUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const std::int64_t shown = monotonicNs();
    const auto ms = [](std::int64_t a, std::int64_t b) { return double(b - a) / 1e6; };
    // One line of key=value pairs, read back by field() in the parent; shown_ns is an absolute
    // monotonic reading, the rest are durations.
    std::printf("shown_ns=%lld painted=%d app_ms=%.3f window_ms=%.3f load_ms=%.3f show_ms=%.3f\n",
                static_cast<long long>(shown), first.painted ? 1 : 0, ms(entered, appReady),
                ms(appReady, built), ms(built, loaded), ms(loaded, shown));
    std::fflush(stdout);
    // Leave at once, as timing stopped: tearing the window down is not start-up.
    std::_Exit(first.painted ? 0 : 2);
}

// ---------------------------------------------------------------- start-up

struct ChildRun {
    bool ok = false;
    double totalMs = 0; // exec to first paint, as the parent sees it
    double peakMiB = 0;
    double appMs = 0, windowMs = 0, loadMs = 0, showMs = 0;
};

double field(const std::string& text, const char* key) {
    const auto at = text.find(key);
    return at == std::string::npos ? 0 : std::atof(text.c_str() + at + std::strlen(key));
}

// Starts this program again with --startup-child and its stdout on a pipe, reads everything it
// prints, then reaps it; ok stays false on any failure.
ChildRun runChild(const std::string& self) {
    ChildRun run;
    int out[2];
    if (::pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child's copy of the read end is closed; only its write end stays open, as stdout.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string arg = "--startup-child";
    char* argv[] = {const_cast<char*>(self.c_str()), arg.data(), nullptr};
    pid_t pid = 0;
    // Taken before the spawn, so totalMs includes process creation and exec.
    const std::int64_t started = monotonicNs();
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return run;
    }
    std::string text;
    char buffer[512];
    // Reads until end of file, which comes when the child exits and its stdout closes.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    // wait4 also returns the child's own resource usage, so ru_maxrss is the child's peak, not
    // this process's.
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    const auto shown = static_cast<std::int64_t>(field(text, "shown_ns="));
    // A missing shown_ns parses as 0, so ok also catches a child that printed nothing.
    run.ok = shown > started;
    run.totalMs = double(shown - started) / 1e6;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.appMs = field(text, "app_ms=");
    run.windowMs = field(text, "window_ms=");
    run.loadMs = field(text, "load_ms=");
    run.showMs = field(text, "show_ms=");
    return run;
}

double g_peakMiB = 0;
std::vector<double> g_startUpMs;

// Each iteration is one child; its parent-side total becomes the manual iteration time in seconds.
// Every run's total is also kept for the median, and peak memory is the largest across runs.
void BM_StartUp(benchmark::State& state) {
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    ChildRun sum;
    for (auto _ : state) {
        const ChildRun r = runChild(self);
        if (!r.ok) {
            state.SkipWithError("the child did not show its window");
            return;
        }
        state.SetIterationTime(r.totalMs / 1000);
        g_startUpMs.push_back(r.totalMs);
        g_peakMiB = std::max(g_peakMiB, r.peakMiB);
        // A maximum, not a sum, unlike the phase times that follow.
        sum.peakMiB = std::max(sum.peakMiB, r.peakMiB);
        sum.appMs += r.appMs;
        sum.windowMs += r.windowMs;
        sum.loadMs += r.loadMs;
        sum.showMs += r.showMs;
    }
    // The phase counters are averages over the child runs.
    const double n = double(state.iterations());
    state.counters["peak_MiB"] = sum.peakMiB;
    state.counters["app_ms"] = sum.appMs / n;
    state.counters["window_ms"] = sum.windowMs / n;
    state.counters["Form_Load_ms"] = sum.loadMs / n;
    state.counters["show_ms"] = sum.showMs / n;
}

// ---------------------------------------------------------------- the window

struct Window {
    test::ScriptedPrompts prompts;
    test::FakePlatform platform;
    frmKelvarn form{prompts, platform};

    // Loads and shows the form, pumping events for up to 1000 slices of 5 ms until exposed, then
    // once more to flush pending paints.
    Window() {
        form.Form_Load();
        form.show();
        for (int i = 0; i < 1000 && !(form.windowHandle() && form.windowHandle()->isExposed()); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }
};

// Built on first use and torn down before the application object goes.
std::unique_ptr<Window> g_window;

// Built lazily so the start-up benchmark, which runs in children, never pays for it here; main
// resets it before the application object is destroyed.
Window& window() {
    if (!g_window)
        g_window = std::make_unique<Window>();
    return *g_window;
}

std::vector<double> g_firstMapMs;

// Each iteration shows a map that has never been shown in this process, so
// its picture is decoded; there are as many iterations as such maps.
void BM_MapChangeFirst(benchmark::State& state) {
    Window& w = window();
    // The map already shown has its picture decoded, so it is left out; the registered iteration
    // count is the catalogue size minus one to match.
    QStringList fresh = catalogueMapNames();
    fresh.removeAll(w.form.maps().mapText());
    qsizetype next = 0;
    for (auto _ : state) {
        if (next >= fresh.size()) {
            state.SkipWithError("every picture is decoded already");
            return;
        }
        // Timed by hand around the click alone; any repaint happens outside the measured span.
        const std::int64_t t0 = monotonicNs();
        w.form.cboMap_Click(fresh[next++]);
        const double seconds = double(monotonicNs() - t0) * 1e-9;
        state.SetIterationTime(seconds);
        g_firstMapMs.push_back(seconds * 1000);
    }
}

// Back and forth between two maps whose pictures are cached.
void BM_MapChangeCached(benchmark::State& state, bool repaint) {
    Window& w = window();
    const QString names[] = {QStringLiteral("Odessa"), QStringLiteral("Arad")};
    // Shows both maps once before timing so both pictures are cached.
    for (const QString& n : names)
        w.form.cboMap_Click(n);
    // Flushes the paints of the set-up clicks so they are not timed.
    QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        // Alternates the two names, so every click really changes the map.
        w.form.cboMap_Click(names[i++ % 2]);
        if (repaint)
            QCoreApplication::processEvents();
    }
}

// Each iteration returns to 1x and flushes its repaint with timing paused, so only the step to 2x,
// plus its repaint when asked, is measured.
void BM_ApplyZoom2x(benchmark::State& state, bool repaint) {
    Window& w = window();
    // A fixed map, so the result does not depend on which map earlier benchmarks left shown.
    w.form.cboMap_Click(QStringLiteral("Odessa"));
    for (auto _ : state) {
        state.PauseTiming();
        w.form.board().ApplyZoom(1);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w.form.board().ApplyZoom(2);
        if (repaint)
            QCoreApplication::processEvents();
    }
    if (w.form.board().zoomFactor() != 2)
        state.SkipWithError("the board is not at 2x");
    // Leaves the board at 1x for whatever runs next.
    w.form.board().ApplyZoom(1);
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

// Real-time benchmarks are looked up under their name with the "/real_time" suffix the library
// appends; any section whose data is missing is left out.
void printSummary(const RecordingReporter& rep) {
    std::printf("\nsummary\n");
    if (!g_startUpMs.empty()) {
        const double m = median(g_startUpMs);
        std::printf("start-up to first shown window (offline, offscreen, fresh process): median "
                    "%.1f ms over %zu runs (min %.1f, max %.1f); target < %.0f ms: %s\n",
                    m, g_startUpMs.size(), percentile(g_startUpMs, 0), percentile(g_startUpMs, 100),
                    kStartUpTargetMs, verdict(m < kStartUpTargetMs));
        // MiB times 1.048576 gives MB, the unit of the target.
        std::printf("peak memory of the start-up process: %.1f MiB; target < %.0f MB: %s\n",
                    g_peakMiB, kStartUpMemoryTargetMiB,
                    verdict(g_peakMiB * 1.048576 < kStartUpMemoryTargetMiB));
    }
    if (const auto* z = rep.find("ApplyZoom/2x/real_time")) {
        std::printf("ApplyZoom to 2x: %.2f ms; target < %.0f ms: %s\n", z->realUs / 1000,
                    kZoomTargetMs, verdict(z->realUs / 1000 < kZoomTargetMs));
    }
    if (const auto* z = rep.find("ApplyZoom/2x+repaint/real_time"))
        std::printf("ApplyZoom to 2x with its repaint: %.2f ms\n", z->realUs / 1000);
    if (!g_firstMapMs.empty()) {
        const double m = median(g_firstMapMs);
        std::printf("map change, first time (picture decoded): median %.2f ms over %zu maps "
                    "(max %.2f); target < %.0f ms: %s\n",
                    m, g_firstMapMs.size(), percentile(g_firstMapMs, 100), kMapChangeTargetMs,
                    verdict(percentile(g_firstMapMs, 100) < kMapChangeTargetMs));
    }
    if (const auto* c = rep.find("cboMap_Click/cached/real_time")) {
        std::printf("map change, cached picture: %.3f ms; target < %.0f ms: %s\n", c->realUs / 1000,
                    kMapChangeTargetMs, verdict(c->realUs / 1000 < kMapChangeTargetMs));
    }
    if (const auto* c = rep.find("cboMap_Click/cached+repaint/real_time"))
        std::printf("map change, cached picture, with its repaint: %.3f ms\n", c->realUs / 1000);
}

} // namespace

// The child branch returns before any set-up here; it still sees the offscreen platform and
// temporary home because it inherits this parent's environment.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--startup-child") == 0)
            return startupChild(argc, argv);

    // Offline and offscreen, in a home of its own, for this process and the
    // children it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("KELVARN_LOOKUP_URL");
    // Removed when main returns, after the window is gone.
    QTemporaryDir home;
    qputenv("KELVARN_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    std::printf("window benchmark on %s\n", describeMachine().c_str());

    // The first-time map change must run before anything else decodes
    // pictures, so it comes first among the window's benchmarks.
    benchmark::RegisterBenchmark("StartUp", BM_StartUp)
        ->Iterations(kStartUpRuns)
        ->Repetitions(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    // Runs after StartUp, whose decoding happens in child processes, so no picture is decoded in
    // this process before it.
    benchmark::RegisterBenchmark("cboMap_Click/first", BM_MapChangeFirst)
        ->Iterations(qsizetype(catalogueMapNames().size()) - 1)
        ->Repetitions(1) // there is only one first time per map
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cboMap_Click/cached", BM_MapChangeCached, false)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("cboMap_Click/cached+repaint", BM_MapChangeCached, true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ApplyZoom/2x", BM_ApplyZoom2x, false)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ApplyZoom/2x+repaint", BM_ApplyZoom2x, true)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    RecordingReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    std::fflush(stdout);
    // Widgets must be destroyed before the QApplication they belong to.
    g_window.reset();
    benchmark::Shutdown();
    return 0;
}
