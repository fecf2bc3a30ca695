// Rendering received items: what one P, L, E, I or G item costs the board
// (Board::RenderBoardItem with a live link, on the Odessa picture), at 1x and
// at 2x, and how much of the board it reports as changed; then the same with
// a shown BoardView, counting the area that is really repainted.
//
//   bench_render [Google Benchmark options]
//
// Each item touches a small block, so the cost must not depend on the size
// of the board: the summary prints the 2x/1x ratio for every kind.

#include "bench_support.h"
#include "gbench_summary.h"

#include "board/board.h"
#include "board/board_view.h"
#include "fake_link.h"
#include "maps/catalogue.h"
#include "wire/messages.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace kelvarn;
using namespace kelvarn::bench;

namespace {

constexpr int kItemCount = 1024;
constexpr std::uint32_t kGreen = 0x0000FF00;
constexpr std::uint32_t kYellow = 0x0000FFFF;
const char* const kKinds[] = {"P", "L", "E", "I", "G"};

QByteArray makeItem(char kind, int n) {
    const QPoint p = strokeWalk(n);
    switch (kind) {
    case 'P':
        return (wire::StrokePoint{kGreen, p.x(), p.y()}.encode());
    case 'L':
        return (wire::StrokeLine{kGreen, p.x(), p.y()}.encode());
    case 'E':
        return (wire::Erase{p.x(), p.y()}.encode());
    case 'I':
        return (wire::Marker{kYellow, QString::number(indicatorLeft(Tool::Attack)), p.x(), p.y()}
                    .encode());
    default:
        return (wire::ClassIcon{QStringLiteral("SNP"), p.x(), p.y()}.encode());
    }
}

// The walk out and back again, so that going round the list draws no long
// line from its last point to its first.
std::vector<QByteArray> makeItems(char kind) {
    std::vector<QByteArray> items;
    for (int n = 0; n < kItemCount / 2; ++n)
        items.push_back(makeItem(kind, n));
    for (int n = kItemCount / 2 - 1; n >= 0; --n)
        items.push_back(makeItem(kind, n));
    return items;
}

// A board on the Odessa picture at a zoom, with a live link, optionally
// shown in a frame of the board's natural size.
struct Scene {
    test::FakeLink link;
    Board board{link};
    std::unique_ptr<QWidget> frame;
    BoardView* view = nullptr;
    qint64 changedArea = 0;
    qint64 paintedArea = 0;

    Scene(int zoom, bool shown) {
        link.live = true;
        link.sessionRole = Role::Client;
        board.setMapPicture(catalogueMap(QString::fromLatin1(kStartMapName)).value_or(QImage()));
        board.ApplyZoom(zoom);
        QObject::connect(&board, &Board::changed,
                         [this](const QRect& r) { changedArea += qint64(r.width()) * r.height(); });
        if (!shown)
            return;
        frame = std::make_unique<QWidget>();
        frame->resize(kMapPictureSize);
        view = new BoardView(board, frame.get());
        view->installEventFilter(new PaintCounter(this, view));
        frame->show();
        for (int i = 0; i < 1000 && !(frame->windowHandle() && frame->windowHandle()->isExposed());
             ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }

    // Adds up the area of every repaint of the board view.
    struct PaintCounter : QObject {
        Scene* scene;
        PaintCounter(Scene* s, QObject* parent) : QObject(parent), scene(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                    scene->paintedArea += qint64(r.width()) * r.height();
            }
            return false;
        }
    };
};

// Built on first use and torn down before the application object goes.
std::unique_ptr<Scene> g_scenes[2][2];

Scene& scene(int zoom, bool shown) {
    auto& s = g_scenes[zoom - 1][shown ? 1 : 0];
    if (!s)
        s = std::make_unique<Scene>(zoom, shown);
    return *s;
}

void setAreaCounters(benchmark::State& state, Scene& s, qint64 changed0, qint64 painted0,
                     bool shown) {
    const double n = double(state.iterations());
    const QSize size = s.board.picMap().size();
    state.counters["changed_px"] = double(s.changedArea - changed0) / n;
    if (shown)
        state.counters["painted_px"] = double(s.paintedArea - painted0) / n;
    state.counters["board_px"] = double(size.width()) * size.height();
}

void renderItems(benchmark::State& state, char kind, int zoom) {
    Scene& s = scene(zoom, false);
    const auto items = makeItems(kind);
    const qint64 changed0 = s.changedArea;
    std::size_t i = 0;
    for (auto _ : state) {
        // Parsed here as the session parses it on arrival, so the figure is
        // the whole cost of an item between the framer and the board.
        s.board.RenderBoardItem(*wire::decodeItem(items[i]));
        i = (i + 1) % items.size();
    }
    setAreaCounters(state, s, changed0, 0, false);
}

void renderAndRepaint(benchmark::State& state, char kind, int zoom) {
    Scene& s = scene(zoom, true);
    const auto items = makeItems(kind);
    QCoreApplication::processEvents();
    const qint64 changed0 = s.changedArea;
    const qint64 painted0 = s.paintedArea;
    std::size_t i = 0;
    for (auto _ : state) {
        // Parsed here as the session parses it on arrival, so the figure is
        // the whole cost of an item between the framer and the board.
        s.board.RenderBoardItem(*wire::decodeItem(items[i]));
        QCoreApplication::processEvents();
        i = (i + 1) % items.size();
    }
    setAreaCounters(state, s, changed0, painted0, true);
}

std::string name(const char* what, const char* kind, int zoom) {
    return std::string(what) + '/' + kind + '/' + std::to_string(zoom) + 'x';
}

void printSummary(const RecordingReporter& rep) {
    std::printf("\nsummary: one item, Odessa picture (664 x 633 at 1x, 1328 x 1266 at 2x)\n");
    std::printf("kind  render 1x µs  render 2x µs  2x/1x  changed px 1x  changed px 2x  "
                "repaint 1x µs  repaint 2x µs  2x/1x  painted px 1x  painted px 2x\n");
    bool equal = true, block = true;
    for (const char* k : kKinds) {
        const auto* r1 = rep.find(name("render", k, 1));
        const auto* r2 = rep.find(name("render", k, 2));
        const auto* p1 = rep.find(name("repaint", k, 1));
        const auto* p2 = rep.find(name("repaint", k, 2));
        if (!r1 || !r2 || !p1 || !p2)
            continue;
        const double rr = r2->cpuUs / r1->cpuUs, pr = p2->cpuUs / p1->cpuUs;
        std::printf("%-4s  %12.3f  %12.3f  %5.2f  %13.0f  %13.0f  %13.2f  %13.2f  %5.2f  %13.0f  "
                    "%13.0f\n",
                    k, r1->cpuUs, r2->cpuUs, rr, r1->counters.at("changed_px"),
                    r2->counters.at("changed_px"), p1->cpuUs, p2->cpuUs, pr,
                    p1->counters.at("painted_px"), p2->counters.at("painted_px"));
        // "Equal" within the noise of a shared machine: work that grew with
        // the board would cost four times as much at 2x.
        equal = equal && rr < 1.5;
        for (const auto* r : {p1, p2})
            block = block && r->counters.at("painted_px") <= 2 * r->counters.at("changed_px") + 64;
        block = block && r2->counters.at("changed_px") < 0.01 * r2->counters.at("board_px");
    }
    std::printf("render cost equal at 1x and 2x (within 1.5x): %s\n", equal ? "met" : "NOT met");
    std::printf("repaint covers only the changed block: %s\n", block ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("render benchmark on %s\n", describeMachine().c_str());
    for (const char* k : kKinds) {
        for (int zoom : {1, 2}) {
            benchmark::RegisterBenchmark(name("render", k, zoom).c_str(), renderItems, k[0], zoom)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const char* k : kKinds) {
        for (int zoom : {1, 2}) {
            benchmark::RegisterBenchmark(name("repaint", k, zoom).c_str(), renderAndRepaint, k[0],
                                         zoom)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    RecordingReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    std::fflush(stdout);
    for (auto& row : g_scenes)
        for (auto& s : row)
            s.reset();
    benchmark::Shutdown();
    return 0;
}
