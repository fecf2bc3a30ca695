#pragma once

// What a newcomer needs to see the session as it is: the board's story since
// its last reset and the last lines of the chat, kept at the host.

#include "wire/messages.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvarn {

// The board items of one stretch between two resets, in the order the host
// drew them, exactly as they travelled. Shared by every replay that reads it:
// a reset starts a new chapter while replays still read the old one.
struct StoryChapter {
    // Channels are numbered 0 (drawing: P, L, E) and 1 (control: I, G).
    static constexpr int channelIndex(wire::Channel c) {
        return c == wire::Channel::Drawing ? 0 : 1;
    }
    // An item in 28 bytes; coordinates travel as 16-bit numbers anyway.
    struct Entry {
        std::uint32_t offset = 0; // into text
        std::uint16_t length = 0;
        std::int16_t source = 0; // the slot it came from on its channel; 0: the host's own
        std::int16_t left = 0, top = 0, right = 0, bottom = 0; // the pixels it may change
        std::int16_t x = 0, y = 0;         // where it is drawn (a line: its end)
        std::int16_t fromX = 0, fromY = 0; // a line's start: the current point it joins
        std::uint8_t channel = 0;
        char kind = 0;
        // A class icon of no known code stamps whatever icon was staged
        // before it, so it must follow the icon before it.
        bool followsLastIcon = false;

        QRect area() const { return QRect(QPoint(left, top), QPoint(right, bottom)); }
        QPoint point() const { return QPoint(x, y); }
        QPoint from() const { return QPoint(fromX, fromY); }
    };

    QByteArray text;
    std::vector<Entry> items;
    // The story number of the first item.
    std::uint64_t firstNumber = 0;

    QByteArray item(std::size_t i) const { return text.mid(items[i].offset, items[i].length); }
    std::size_t size() const { return items.size(); }
    bool holds(std::uint64_t number) const {
        return number >= firstNumber && number - firstNumber < size();
    }
};

// The order in which a replay sends items [begin, end) of a chapter: runs of
// one channel each, items of a run in the story's order.
//
// Two items must reach a board in the story's order only where their pixels
// meet: a marker stamped after a stroke lies over it, an eraser stroke after
// a marker erases it, a stroke over a marker covers it. Every other pair may
// pass each other. Each item gets the lowest level that keeps it after every
// earlier item it meets, a level higher by one when that item is on the
// other channel; even levels are one channel, odd levels the other, and each
// level is one run. A board then needs as many switches of channel as the
// longest such chain, not one per marker. Lines join the board's current
// point; a line that does not follow its own stroke's previous item in its
// run is sent after a point where it starts (StoryWalk).
struct StoryRun {
    int channel = 0;
    std::vector<std::uint32_t> items;
};
// `firstChannel`: the channel of the first run. Items that came from
// `passOver` (drawing slot, control slot) are left out: their peer drew them.
// Up to `directUpTo` items (those drawn during a replay, a few at a time) are
// compared with each other directly; more are placed on a grid of cells,
// which is faster and a little more cautious.
inline constexpr std::size_t kPlanDirectItems = 64;
std::vector<StoryRun> planRuns(const StoryChapter& chapter, std::size_t begin, std::size_t end,
                               int firstChannel, std::pair<int, int> passOver = {-1, -1},
                               std::size_t directUpTo = kPlanDirectItems);

// Takes the items of a plan's runs as they go on the wire. A line whose start
// is not where the receiver's current point stands (the last point or line
// it was sent) gets a point there first, in its colour: the line draws that
// square anyway, so the board ends the same.
class StoryWalk {
  public:
    explicit StoryWalk(std::shared_ptr<const StoryChapter> chapter)
        : m_chapter(std::move(chapter)) {}

    // The item's bytes, with the point that anchors it where needed.
    QByteArray take(std::uint32_t index);
    const StoryChapter& chapter() const { return *m_chapter; }

  private:
    std::shared_ptr<const StoryChapter> m_chapter;
    std::optional<QPoint> m_current; // the receiver's current point, once known
};

// The host's story of the board since its last reset (a map change, a zoom,
// Clear, a loaded board, the start of hosting): every item it drew, its own
// and the peers'. Its memory is bounded; past the bound it stops growing, and
// newcomers see only the part it holds.
class BoardStory {
  public:
    // At most this many items, and this many bytes of item text (items are
    // 15 to 35 bytes; the byte bound only stops items padded with blanks).
    // With its bookkeeping (28 bytes an item) the story takes at most about
    // 7 MiB, and about 5 MiB for items of the usual length.
    static constexpr std::size_t kMaxItems = 100'000;
    static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;

    BoardStory();

    // Adds an item the host drew; `source`: the slot it came on (0: the
    // host's own). Returns its number in the story (numbers only grow, across
    // resets too), or nullopt when the story is full.
    std::optional<std::uint64_t> record(const QByteArray& packet, const wire::BoardItem& item,
                                        int source = 0);
    // The board was reset: a new, empty chapter begins.
    void reset();

    // The chapter being written; a replay keeps it and reads it as it grows.
    std::shared_ptr<const StoryChapter> chapter() const { return m_chapter; }
    // The number the next recorded item will get.
    std::uint64_t nextNumber() const { return m_next; }
    bool isFull() const { return m_full; }
    std::size_t size() const { return m_chapter->size(); }
    qsizetype bytes() const { return m_chapter->text.size(); }

  private:
    std::shared_ptr<StoryChapter> m_chapter;
    // The current point every board has after the items so far; it stays
    // across resets, as a board's does.
    QPoint m_current{0, 0};
    bool m_full = false;
    std::uint64_t m_next = 0;
};

} // namespace kelvarn
