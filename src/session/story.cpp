#include "session/story.h"

#include "wire/geometry.h"

#include <algorithm>
#include <map>

namespace kelvarn {

namespace {
// Longer items only come from a peer padding numbers with blanks; they are
// drawn and passed on, but not kept.
constexpr qsizetype kMaxItemLength = 255;

// Which items meet is worked out on a grid of cells of kCellPixels, over the
// first kGridCells cells each way (2048 pixels, more than a board at 2x);
// whatever lies beyond falls into the last row or column, which only makes
// more items wait for each other. Finer cells save few switches more.
constexpr int kCellPixels = 8;
constexpr int kGridCells = 256;

QRect cellsOf(const QRect& pixels) {
    const auto cell = [](int v) {
        return std::clamp(v < 0 ? 0 : v / kCellPixels, 0, kGridCells - 1);
    };
    return QRect(QPoint(cell(pixels.left()), cell(pixels.top())),
                 QPoint(cell(pixels.right()), cell(pixels.bottom())));
}

// Calls `visit` with the index of every cell of `cells` in the grid.
template <typename Visit> void forEachCell(const QRect& cells, Visit&& visit) {
    for (int y = cells.top(); y <= cells.bottom(); ++y) {
        const std::size_t row = std::size_t(y) * kGridCells;
        for (int x = cells.left(); x <= cells.right(); ++x)
            visit(row + std::size_t(x));
    }
}
} // namespace

// ---------------------------------------------------------------- the story

BoardStory::BoardStory() {
    reset();
}

void BoardStory::reset() {
    m_chapter = std::make_shared<StoryChapter>();
    m_chapter->firstNumber = m_next;
    m_full = false;
}

std::optional<std::uint64_t> BoardStory::record(const QByteArray& packet,
                                                const wire::BoardItem& item, int source) {
    const QPoint before = m_current;
    m_current = wire::geometry::currentPointAfter(item, before);

    StoryChapter& ch = *m_chapter;
    if (m_full || packet.isEmpty() || packet.size() > kMaxItemLength)
        return std::nullopt;
    if (ch.size() >= kMaxItems || ch.text.size() + packet.size() > kMaxBytes) {
        m_full = true;
        return std::nullopt;
    }

    // Grown in steps that never pass the bound: the usual doubling would
    // leave up to twice the bound allocated.
    if (ch.items.size() == ch.items.capacity())
        ch.items.reserve(std::min(std::max<std::size_t>(ch.items.capacity() * 2, 1024), kMaxItems));
    if (ch.text.size() + packet.size() > ch.text.capacity())
        ch.text.reserve(
            std::min(std::max<qsizetype>(ch.text.capacity() * 2, 16 * 1024), kMaxBytes));

    StoryChapter::Entry e;
    e.offset = std::uint32_t(ch.text.size());
    e.length = std::uint16_t(packet.size());
    e.channel = std::uint8_t(StoryChapter::channelIndex(wire::channelOf(packet)));
    e.kind = packet[0];
    const auto clamp16 = [](int v) {
        return std::int16_t(std::clamp(v, -wire::kMaxCoordinate - 1, wire::kMaxCoordinate));
    };
    e.source = clamp16(source);
    const QRect area = wire::geometry::footprint(item, before);
    e.left = clamp16(area.left());
    e.top = clamp16(area.top());
    e.right = clamp16(area.right());
    e.bottom = clamp16(area.bottom());
    const QPoint at = std::visit([](const auto& i) { return QPoint(i.x, i.y); }, item);
    e.x = clamp16(at.x());
    e.y = clamp16(at.y());
    e.fromX = clamp16(before.x());
    e.fromY = clamp16(before.y());
    const auto* icon = std::get_if<wire::ClassIcon>(&item);
    e.followsLastIcon =
        icon && wire::geometry::stagingOf(*icon) == wire::geometry::Staging::LastStaged;
    ch.text += packet;
    ch.items.push_back(e);
    return m_next++;
}

// ---------------------------------------------------------------- the order of a replay

static_assert(sizeof(StoryChapter::Entry) <= 28);

std::vector<StoryRun> planRuns(const StoryChapter& chapter, std::size_t begin, std::size_t end,
                               int firstChannel, std::pair<int, int> passOver,
                               std::size_t directUpTo) {
    end = std::min(end, chapter.size());
    const auto passed = [&](const StoryChapter::Entry& e) {
        return e.source == (e.channel == 0 ? passOver.first : passOver.second);
    };
    // The highest level of the items so far that touch each cell, per
    // channel; a few items (what was drawn during a replay) need no grid.
    const bool small = end - std::min(begin, end) <= directUpTo;
    const std::size_t cellCount = small ? 0 : std::size_t(kGridCells) * kGridCells;
    std::vector<int> reached[2] = {std::vector<int>(cellCount, -1),
                                   std::vector<int>(cellCount, -1)};

    // The last point or line goes last of them, so that the receiver's
    // current point ends where the host's is, ready for the next line.
    std::size_t lastStroke = end;
    for (std::size_t i = begin; i < end; ++i) {
        const auto& e = chapter.items[i];
        if ((e.kind == 'P' || e.kind == 'L') && !passed(e))
            lastStroke = i;
    }

    std::map<int, std::vector<std::uint32_t>> levels;
    std::vector<int> levelOf(end - begin, -1);
    int strokeLevel = -1; // the highest level of a point or line so far
    int iconLevel = -1;   // the level of the last class icon
    for (std::size_t i = begin; i < end; ++i) {
        const StoryChapter::Entry& e = chapter.items[i];
        if (passed(e))
            continue;
        const int c = e.channel;
        const int parity = c == firstChannel ? 0 : 1;
        int level = parity;
        const QRect cells = cellsOf(e.area());
        if (small) {
            // A few items: compared with each other directly.
            for (std::size_t j = begin; j < i; ++j) {
                const int other = levelOf[j - begin];
                if (other >= 0 && chapter.items[j].area().intersects(e.area()))
                    level = std::max(level, chapter.items[j].channel == c ? other : other + 1);
            }
        } else {
            forEachCell(cells, [&](std::size_t cell) {
                level = std::max({level, reached[c][cell], reached[1 - c][cell] + 1});
            });
        }
        if (e.followsLastIcon)
            level = std::max(level, iconLevel);
        if (i == lastStroke)
            level = std::max(level, strokeLevel);
        if (level % 2 != parity)
            ++level;
        levelOf[i - begin] = level;
        if (!small)
            forEachCell(cells, [&](std::size_t cell) {
                reached[c][cell] = std::max(reached[c][cell], level);
            });
        if (e.kind == 'P' || e.kind == 'L')
            strokeLevel = std::max(strokeLevel, level);
        if (e.kind == 'G')
            iconLevel = level;
        levels[level].push_back(std::uint32_t(i));
    }

    // One run per level; levels of one channel with nothing between them join.
    std::vector<StoryRun> runs;
    for (auto& [level, items] : levels) {
        const int channel = level % 2 == 0 ? firstChannel : 1 - firstChannel;
        if (!runs.empty() && runs.back().channel == channel) {
            std::vector<std::uint32_t>& joined = runs.back().items;
            joined.insert(joined.end(), items.begin(), items.end());
            std::inplace_merge(joined.begin(), joined.end() - std::ptrdiff_t(items.size()),
                               joined.end());
        } else {
            runs.push_back({channel, std::move(items)});
        }
    }
    return runs;
}

QByteArray StoryWalk::take(std::uint32_t index) {
    const StoryChapter::Entry& e = m_chapter->items[index];
    QByteArray out;
    if (e.kind == 'L' && m_current != e.from()) {
        if (const auto line = wire::StrokeLine::decode(m_chapter->item(index)))
            out = wire::StrokePoint{line->colour, e.fromX, e.fromY}.encode();
    }
    if (e.kind == 'P' || e.kind == 'L')
        m_current = e.point();
    out += m_chapter->item(index);
    return out;
}

} // namespace kelvarn
