#pragma once

#include "session/chat_history.h"
#include "session/replay.h"
#include "session/story.h"
#include "wire/kinds.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <map>
#include <optional>

namespace kelvarn {

namespace net {
class Channel;
}

// The host's side of newcomers: the board's story and the chat history, the
// pairing of a newcomer's drawing connection with its control connection,
// and the replays under way.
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

    Latecomers(net::Channel& control, net::Channel& drawing, QObject* parent = nullptr);

    BoardStory& story() { return m_story; }
    const BoardStory& story() const { return m_story; }
    ChatHistory& chat() { return m_chat; }

    // Hosting starts or ends: no newcomer and no chat of the last session
    // stays. The board's story stays with the board.
    void clear();
    // A control connection got its welcome: its chat lines, the history
    // first, wait in its outbox until its board is up to date (its replay is
    // handed out, or no drawing connection came within kChatAloneMs). A line
    // has no end mark: a receiver still busy with its welcome or its replay
    // when the next packet comes would read the two as one.
    void welcomed(int controlSlot);
    // A drawing connection was accepted: paired with its newcomer, it follows
    // that newcomer's control connection and gets the story. False when it
    // pairs with nobody.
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
    // Some newcomer takes this packet behind its replay, so it goes out
    // slot by slot through send().
    bool holdsBack(const QByteArray& packet) const;
    // A clear, zoom or map went to every peer: a newcomer whose drawing
    // connection has not come yet has it on its way on the control channel.
    void resetSent();

  signals:
    // The peer on this control slot took too long over its replay: more
    // than Replay::kMaxBacklogBytes of items waited behind it.
    void overflowed(int controlSlot);

  private:
    struct Newcomer {
        qint64 welcomedAt = 0;
        int drawing = 0;
        bool resetSince = false; // a clear, zoom or map went to it after the welcome
        QPointer<Replay> replay;
        bool boardUpToDate = false; // its replay is handed out, or it will have none
    };
    Replay* running(int controlSlot) const;
    void boardUpToDate(int controlSlot);

    net::Channel& m_control;
    net::Channel& m_drawing;
    BoardStory m_story;
    ChatHistory m_chat;
    std::map<int, Newcomer> m_peers; // by control slot
    std::map<int, int> m_controlOf;  // drawing slot -> control slot
    QElapsedTimer m_clock;
};

} // namespace kelvarn
