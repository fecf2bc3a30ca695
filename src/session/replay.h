#pragma once

// Bringing a newcomer's board up to date: the host sends it the board's story
// over the packets every peer already knows, P, L and E on its drawing slot,
// I and G on its control slot, and its last chat lines after the welcome.

#include "session/story.h"
#include "wire/messages.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>

class QTimer;

namespace kelvarn {

class SocketSlots;

// The replay of the story to one newcomer, and everything that changes its
// board while the replay runs, behind it: first the chapter as it was when the
// replay began, in the runs planRuns() gives, then in rounds planned alike
// the items added to it since, then anything else (a reset and what follows
// it), strictly in order. The newcomer's own items are passed over: it drew
// them itself.
//
// The order of items across the two channels matters where their pixels
// meet (StoryChapter): at each switch of channel the replay waits until the
// receiver has acknowledged what went on the other channel, then a gap in
// which the receiver takes it in before anything arrives on this one. It
// never blocks: it sends a slice per turn of the event loop, and no more
// while the socket still holds kHighWaterBytes unsent, so the other peers'
// items pass between its slices.
class Replay : public QObject {
    Q_OBJECT
  public:
    // Most bytes handed to the sockets per turn of the event loop.
    static constexpr qint64 kSliceBytes = 32 * 1024;
    // A slot that still holds this much unsent gets no more until it has less.
    static constexpr qint64 kHighWaterBytes = 64 * 1024;
    // How often acknowledgement and unsent bytes are looked at while waiting.
    static constexpr int kPollMs = 1;
    // The gap at a switch of channel once the receiver has acknowledged
    // everything of the other one: what it has is in its system then, and a
    // receiver waiting for data takes it within a fraction of a millisecond;
    // the gap covers a receiver that is busy a moment longer (a repaint of
    // the whole board at 2x, other peers' items) and would otherwise find
    // both channels waiting and read them in its own order. Each switch costs
    // it, and a dense board needs hundreds of switches: at 2 ms a soak with
    // three clients in one busy process saw a marker and a stroke change
    // places now and then, at 10 ms never.
    static constexpr int kSwitchGapMs = 10;
    // After a packet without end mark the receiver takes it only once 20 ms
    // have passed without more, so the gap is then that pause with a margin,
    // as between two such packets on one socket.
    static constexpr int kOpenPacketGapMs = 25;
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
    Replay(SocketSlots& control, int controlSlot, SocketSlots& drawing, int drawingSlot,
           std::shared_ptr<const StoryChapter> chapter, std::uint64_t storyEnd, bool controlFirst,
           QObject* parent = nullptr);

    void start();
    // A packet that changes the newcomer's board (an item of the story, or a
    // clear, zoom or map from the host): after the replay. An item numbered
    // before `storyEnd` is in the replay already, one of the chapter comes
    // with the chapter; anything else waits in a queue of its own.
    void enqueue(const QByteArray& packet, std::optional<std::uint64_t> number = std::nullopt);
    bool isFinished() const { return m_finished; }

  signals:
    // Everything is handed to the sockets and the last of it acknowledged, or
    // the newcomer is gone. Queued packets to it go straight out from now on.
    void finished();
    // More than kMaxBacklogBytes waited behind the replay.
    void overflowed();

  private:
    // Channel indices as in StoryChapter: 0 drawing, 1 control.
    int nextChannel();
    bool planMore();
    QByteArray takeRun(int channel, qint64 budget);
    void step();
    void wait(int ms);
    void finish();
    SocketSlots& socketsOf(int channel) const { return channel == 0 ? m_drawing : m_control; }

    SocketSlots& m_control;
    SocketSlots& m_drawing;
    std::array<int, 2> m_slot;
    StoryWalk m_walk;
    std::pair<int, int> m_passOver;
    std::vector<StoryRun> m_plan;
    std::size_t m_runIndex = 0;  // in m_plan
    std::size_t m_itemIndex = 0; // in that run
    std::size_t m_planned = 0;   // the chapter's items planned so far
    int m_lastSent = 0;          // the channel written to last
    std::uint64_t m_storyEnd = 0;
    std::deque<QByteArray> m_live;
    qint64 m_liveBytes = 0;

    // The run in progress: its channel (-1: none), when it began, its size.
    int m_run = -1;
    qint64 m_runStart = 0;
    qint64 m_runBytes = 0;
    qint64 m_runEnd = 0;        // when its last bytes went to the socket
    bool m_runEndsOpen = false; // its last packet has no end mark
    bool m_switching = false;
    qint64 m_ackedAt = -1;

    QTimer* m_timer = nullptr;
    QElapsedTimer m_clock;
    bool m_started = false;
    bool m_finished = false;
    bool m_overflowed = false;
};

// The host's side of newcomers: the story and the chat history, the pairing
// of a newcomer's drawing connection with its control connection, and the
// replays under way.
//
// A newcomer's two connections are told apart from others' only by address
// and time: a client connects its drawing channel right after its welcome, so
// a drawing connection pairs with the oldest control connection from the same
// address that was welcomed less than kPairWindowMs ago and has no drawing
// connection yet.
class Latecomers : public QObject {
    Q_OBJECT
  public:
    // A client's drawing connection follows its welcome at once, or fails
    // within the connect time-out.
    static constexpr qint64 kPairWindowMs = 30'000;
    // A newcomer without a drawing connection this long after its welcome
    // gets its chat history all the same.
    static constexpr int kChatAloneMs = 2000;

    Latecomers(SocketSlots& control, SocketSlots& drawing, QObject* parent = nullptr);

    BoardStory& story() { return m_story; }
    const BoardStory& story() const { return m_story; }
    ChatHistory& chat() { return m_chat; }

    // Hosting starts or ends: nothing of the last session stays.
    void clear();
    // A control connection got its welcome: the chat history follows it once
    // its board is up to date (its replay is done, or no drawing connection
    // came within kChatAloneMs), what went to it last has arrived, and a
    // pause as long as between two packets without end mark has passed.
    // Until then chat lines to it wait behind the history. A line has no end
    // mark: a receiver still busy with its welcome or its replay when the
    // next packet comes would read the two as one.
    void welcomed(int controlSlot);
    // The late rest of a chat line: joined to that line when it waits for a
    // newcomer. False when the line is not waiting there.
    bool extendWaitingLine(int controlSlot, const QByteArray& soFar, const QByteArray& rest);
    // A drawing connection was accepted: paired with its newcomer, it gets
    // the story. False when it pairs with nobody.
    bool drawingAccepted(int drawingSlot);
    // The drawing slot paired with a control slot, 0 for none.
    int drawingPartner(int controlSlot) const;
    // The peer on the control slot left; its drawing slot goes with it.
    void forget(int controlSlot);
    // A drawing connection ended; the peer keeps its control connection.
    void forgetDrawing(int drawingSlot);

    // Sends a packet on one slot: at once, or, for a packet that changes the
    // board of a newcomer whose replay runs, behind that replay. `number`:
    // the item's number in the story, if it is in it. Returns whether it was
    // sent or queued.
    bool send(wire::Channel channel, int slot, const QByteArray& packet,
              std::optional<std::uint64_t> number = std::nullopt);

    // The replay to the peer on a control slot, while it runs.
    const Replay* replay(int controlSlot) const;
    // Some newcomer takes this packet behind its replay or its chat history,
    // so it goes out slot by slot through send().
    bool holdsBack(const QByteArray& packet) const;
    // A clear, zoom or map went to every peer: a newcomer whose drawing
    // connection has not come yet has it on its way on the control channel.
    void resetSent();

  signals:
    // The peer on this control slot took too long over its replay: more
    // than Replay::kMaxBacklogBytes of items, or of chat lines, waited behind it.
    void overflowed(int controlSlot);

  private:
    struct Newcomer {
        qint64 welcomedAt = 0;
        int drawing = 0;
        bool resetSince = false; // a clear, zoom or map went to it after the welcome
        QPointer<Replay> replay;
        // Chat lines waiting for the board and the pause, the history first.
        std::deque<QByteArray> chat;
        qint64 chatBytes = 0; // past Replay::kMaxBacklogBytes it is let go
        bool chatWaiting = false;
        bool boardUpToDate = false; // its replay is done, or it will have none
        qint64 ackedAt = -1;        // when all sent to it had arrived, once up to date
    };
    Replay* running(int controlSlot) const;
    void boardUpToDate(int controlSlot);
    void sendWaitingChat();

    SocketSlots& m_control;
    SocketSlots& m_drawing;
    BoardStory m_story;
    ChatHistory m_chat;
    std::map<int, Newcomer> m_peers; // by control slot
    std::map<int, int> m_controlOf;  // drawing slot -> control slot
    QElapsedTimer m_clock;
    QTimer* m_chatTimer = nullptr;
};

} // namespace kelvarn
