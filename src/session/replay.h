#pragma once

// Bringing a newcomer's board up to date: the host sends it the board's story
// over the packets every peer already knows, P, L and E on its drawing slot,
// I and G on its control slot.

#include "net/outbox.h"
#include "session/story.h"

#include <QByteArray>
#include <QObject>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

namespace kelvarn {

namespace net {
class Channel;
}

// The replay of the story to one newcomer, and everything that changes its
// board while the replay runs, behind it: first the chapter as it was when the
// replay began, in the runs planRuns() gives, then in rounds planned alike
// the items added to it since, then anything else (a reset and what follows
// it), strictly in order. The newcomer's own items are passed over: it drew
// them itself.
//
// The order of items across the two connections matters where their pixels
// meet (StoryChapter): a run on one connection waits in its outbox until the
// receiver has taken in the run before it on the other one (net::Outbox::After),
// with a pause in which the receiver draws it. It never blocks: it hands the
// outboxes a slice per turn of the event loop, and no more while an outbox
// holds kHighWaterBytes unsent, so the other peers' items pass between its
// slices.
class Replay : public QObject {
    Q_OBJECT
  public:
    // Most bytes handed to the outboxes per turn of the event loop.
    static constexpr qint64 kSliceBytes = 32 * 1024;
    // An outbox that still holds this much unsent gets no more until it has
    // let it go.
    static constexpr qint64 kHighWaterBytes = 64 * 1024;
    // A receiver may have a long run acknowledged by its system well before
    // it has drawn it. A board draws received items at about 10 MB/s (the
    // README's benchmark figures); a switch waits at least as long as the run
    // takes at 4 MB/s, counted from the run's start.
    static constexpr qint64 kReceiverBytesPerMs = 4 * 1024;
    // Items from others that may queue behind a replay; a newcomer that does
    // not take its replay for so long is let go, like any peer that stops
    // reading.
    static constexpr qint64 kMaxBacklogBytes = 1024 * 1024;

    // Replays the chapter as far as it was now; items numbered from
    // `storyEnd` on come after it. With `controlFirst`, something that
    // changes the board is on its way on the control slot already, and the
    // story waits for it.
    Replay(net::Channel& control, int controlSlot, net::Channel& drawing, int drawingSlot,
           std::shared_ptr<const StoryChapter> chapter, std::uint64_t storyEnd, bool controlFirst,
           QObject* parent = nullptr);

    void start();
    // A packet that changes the newcomer's board (an item of the story, or a
    // clear, zoom or map from the host): after the replay. An item numbered
    // before `storyEnd` is in the replay already, one of the chapter comes
    // with the chapter; anything else waits in a queue of its own.
    void enqueue(const QByteArray& packet, std::optional<std::uint64_t> number = std::nullopt);
    // Everything is handed to the outboxes, or the newcomer is gone.
    bool isFinished() const { return m_finished; }
    // What a packet sent after the replay on the given connection (0
    // drawing, 1 control) waits for: the replay's last run on the other one,
    // taken in and drawn. Nothing when the last run was on this one.
    std::optional<net::Outbox::After> afterLastRun(int channel) const;

  signals:
    // Everything is handed to the outboxes, or the newcomer is gone. Packets
    // to it go straight out from now on, after afterLastRun().
    void finished();
    // More than kMaxBacklogBytes waited behind the replay.
    void overflowed();

  private:
    // Channel indices as in StoryChapter: 0 drawing, 1 control.
    int nextChannel();
    bool planMore();
    QByteArray takeRun(int channel, qint64 budget);
    // Hands the outboxes what may go now; called again from the event loop
    // while there is more.
    void feed();
    void feedLater();
    void finish();
    net::Channel& channelOf(int channel) const { return channel == 0 ? m_drawing : m_control; }

    net::Channel& m_control;
    net::Channel& m_drawing;
    std::array<int, 2> m_slot;
    StoryWalk m_walk;
    std::pair<int, int> m_passOver;
    std::vector<StoryRun> m_plan;
    std::size_t m_runIndex = 0;  // in m_plan
    std::size_t m_itemIndex = 0; // in that run
    std::size_t m_planned = 0;   // the chapter's items planned so far
    std::uint64_t m_storyEnd = 0;
    std::deque<QByteArray> m_live;
    qint64 m_liveBytes = 0;

    // The run handed out last: its connection (-1: none yet), when it could
    // start, its size, whether its last packet has no end mark.
    int m_run = -1;
    qint64 m_runStart = 0;
    qint64 m_runBytes = 0;
    bool m_runEndsOpen = false;

    bool m_started = false;
    bool m_feedQueued = false;
    bool m_finished = false;
    bool m_overflowed = false;
};

} // namespace kelvarn
