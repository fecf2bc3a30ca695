#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <deque>
#include <memory>
#include <optional>

class QTcpSocket;
class QTimer;

namespace kelvarn::net {

// Bytes written to the socket that its receiver has not acknowledged yet:
// those the socket still holds and, where the system tells, those sent and
// not acknowledged. 0 once the receiver has everything (or there is no socket).
qint64 unacknowledgedBytes(const QTcpSocket* socket);

// A broadcast, kept once for every connection that sends it.
using SharedBytes = std::shared_ptr<QByteArray>;

// A stretch of a broadcast that several outboxes take whole. While it is
// open the channel lengthens it for all of them at once, so that an item sent
// to thirty peers costs what it costs for one; it closes for all of them as
// soon as one of them writes from it or must send something behind it.
struct SharedRun {
    SharedBytes bytes;
    qsizetype end = 0;
    bool open = true;
};
using SharedRunPtr = std::shared_ptr<SharedRun>;

// The way out of one connected socket: the only place that defers a write to
// the end of the turn and the only place that paces. It knows kinds only
// through the grammar's table, so a connection with another framing can use
// it as well.
//
// - Items leave together: those queued in one turn of the event loop go out
//   in one write at the end of that turn, as runs of one channel (see
//   wire::mayShareWrite), because every receiver takes such a read apart
//   anyway, while a write per item per peer cost a full host more than all
//   its other work. Every other packet leaves at once, in its own write,
//   behind the items queued before it.
// - A receiver of the classic protocol acts on each read by its first letter:
//   a run of items is taken apart at "++", anything else is acted on as the
//   whole read, and packets without an end mark end only where the receiver
//   hears nothing more for a moment ("C:oneC:two", a zoom and a lock lost in
//   each other). So every write but a run of items following items is its
//   own read: after it, and before anything but items after items, nothing
//   is written until the receiver has acknowledged what went and the
//   sender's pause (wire::Framer::kSenderPauseMs) has passed. What comes
//   meanwhile waits, in order, without blocking anything else. (A receiver
//   busy for longer than that still reads the two as one; no sender can
//   prevent that on this protocol.)
// - What changes a board or the lock never waits behind chat: chat lines
//   (the kinds that yield) keep their own line, which moves only while
//   nothing else is queued.
// - A packet may wait for another outbox: for the packets of that one queued
//   before it to be written, acknowledged and given a pause (After). The
//   drawing connection of a peer follows its control connection this way, so
//   no stroke overtakes a clear, a marker or a zoom sent before it on the
//   other connection; a replay switches connections the same way.
//
// Lives as a child of its socket, so a closed connection still lets its
// queue leave, paced, before it goes.
class Outbox : public QObject {
    Q_OBJECT
  public:
    // How often the acknowledgement of what was written is looked for while
    // something waits for it.
    static constexpr int kAckPollMs = 1;
    // The pause after a terminated packet that a packet on the other
    // connection waits for, once the receiver has acknowledged it: what it
    // has is in its system then, and a receiver waiting for data takes it
    // within a fraction of a millisecond; the pause covers a receiver that is
    // busy a moment longer (a repaint of the whole board at 2x, other peers'
    // items) and would otherwise find both connections waiting and read them
    // in its own order. At 2 ms a soak with three clients in one busy process
    // saw a marker and a stroke change places now and then, at 10 ms never.
    static constexpr int kSwitchPauseMs = 10;
    // Most bytes that wait. A peer flooding packets without end mark would
    // otherwise make the queue of every receiver grow without end; past this
    // the queue goes out unpaced, as a sender without pacing would.
    static constexpr qint64 kMaxQueuedBytes = 256 * 1024;
    // Most bytes of items joined into one write; a longer run takes several.
    static constexpr qint64 kMaxWriteBytes = 64 * 1024;

    // Where a packet stands in this outbox's main line (everything but chat):
    // 1 for the first one queued, growing; 0 for nothing.
    using Mark = quint64;

    // A packet that waits for another outbox: it leaves only once the
    // packets of `leader`'s main line up to `mark` have been written and
    // acknowledged, `pauseMs` have passed since that was seen, and the clock
    // (now()) reads at least `notBeforeMs`.
    struct After {
        QPointer<const Outbox> leader;
        Mark mark = 0;
        int pauseMs = 0;
        qint64 notBeforeMs = 0;
    };

    explicit Outbox(QTcpSocket* socket);

    // Queues a packet (or a run of items of one channel).
    void send(const QByteArray& packet, std::optional<After> after = std::nullopt);
    // Queues the stretch of a shared run from `from` to the run's end, items
    // of one channel: whatever the channel adds to the run while it is open
    // goes with it.
    void sendRun(const SharedRunPtr& run, qsizetype from);
    // The last word to this connection: whatever waits is dropped, `packet`
    // goes as soon as the pause after what was written last allows, and the
    // connection closes behind it.
    void sendLast(const QByteArray& packet);
    // Nothing more leaves after the packet queued last until the receiver
    // has acknowledged it and `pauseMs` have passed (a welcome that the
    // receiver must take in on its own).
    void pauseAfterLast(int pauseMs);
    // Chat lines wait while held, and everything else goes by. Released,
    // they may still wait for `after`.
    void holdChat(bool hold, std::optional<After> after = std::nullopt);
    // Everything queued from now on waits for `after` as well.
    void queueAfter(const After& after);
    // Items queued here wait for the leading packets (wire::leads) queued on
    // `leader` before them: the same peer's other connection.
    void follow(Outbox* leader);

    // The mark of the last packet queued on the main line.
    Mark lastMark() const { return m_nextMark - 1; }
    // Whether the main line's packets up to `mark` have been written and
    // acknowledged (or will never be: the connection is gone).
    bool isTakenIn(Mark mark) const;
    // isTakenIn(), and `pauseMs` have passed since that was seen.
    bool isSettled(Mark mark, int pauseMs) const;
    // The last packet queued that leads (wire::leads), 0 for none, and the
    // pause a follower gives it: a packet without end mark is taken in only
    // once the receiver's idle rule has run.
    Mark lastLead() const { return m_lastLead; }
    int lastLeadPause() const { return m_lastLeadPause; }

    // Bytes queued here, not yet handed to the socket.
    qint64 queuedBytes() const { return m_queuedBytes; }
    // Nothing queued and nothing waited for.
    bool isIdle() const;
    // Once the queue has left, closes the connection gracefully.
    void closeWhenSent();

    // The clock that After::notBeforeMs reads, in milliseconds.
    static qint64 now();

  signals:
    // The queue is empty and no pause is running.
    void drained();

  private:
    struct Entry {
        SharedRunPtr run; // the broadcast this is a stretch of, or null
        QByteArray own;   // the bytes, when not shared
        qsizetype from = 0;
        qsizetype size = 0;
        char letter = 0;
        Mark mark = 0; // main line only
        std::optional<After> after;
        qint64 afterSeenAt = -1; // when `after`'s leader was seen to have it all
        int pauseAfterMs = 0;    // the pause once it is written
        // `size` of a run's stretch is what it had when queued; the run may
        // have grown since.
        QByteArrayView bytes() const {
            return run ? QByteArrayView(*run->bytes).sliced(from, run->end - from)
                       : QByteArrayView(own);
        }
    };

    void queue(Entry entry);
    // Writes what may leave now, in order.
    void pump();
    void pumpAtEndOfTurn();
    // The wait of the entry at the front of the main line; 0 when it may go,
    // else the milliseconds until it is looked at again.
    int waitOf(Entry& entry) const;
    void write(QByteArrayView bytes, char letter, Mark lastMark, int pauseAfterMs);
    void startPause(int ms);
    void waitFor(int ms);
    void finish();
    bool connected() const;
    qint64 acknowledged() const;

    QPointer<QTcpSocket> m_socket;
    QTimer* m_timer = nullptr;
    std::deque<Entry> m_main;
    std::deque<Entry> m_chat;
    qint64 m_queuedBytes = 0;
    qint64 m_chatBytes = 0; // of m_queuedBytes, those of the chat line
    Mark m_nextMark = 1;
    QPointer<const Outbox> m_leader;
    std::vector<QPointer<Outbox>> m_followers;
    // The run of the last entry of the main line stops growing.
    void closeOpenRun();
    Mark m_lastLead = 0;
    int m_lastLeadPause = 0;

    // What has been written: bytes in all, and the marks written but not yet
    // known to be acknowledged with where they end.
    qint64 m_written = 0;
    struct Written {
        Mark mark;
        qint64 end;
    };
    mutable std::deque<Written> m_unacknowledged;
    mutable Mark m_acknowledgedMark = 0;
    mutable qint64 m_acknowledgedAt = -1; // when the last of them was seen acknowledged
    Mark m_writtenMark = 0;
    bool m_watchingLeads = false; // a written lead is not yet seen acknowledged
    void noteAcknowledged() const;

    // The pause after what was written: until `m_pauseEnd` bytes are
    // acknowledged, then `m_pauseMs` more.
    bool m_pausing = false;
    qint64 m_pauseEnd = 0;
    int m_pauseMs = 0;
    qint64 m_pauseAckedAt = -1;

    bool m_lastWroteItems = false; // the last write was a run of items
    bool m_chatHeld = false;
    std::optional<After> m_chatAfter; // what released chat still waits for
    qint64 m_chatAfterSeenAt = -1;
    std::optional<After> m_queueAfter; // what whatever is queued now waits for
    bool isOpen(const After& after) const;
    bool m_closing = false;
    bool m_turnEnded = true;   // no item queued in this turn waits for its end
    int m_othersQueued = 0;    // packets of the main line that are not items
    bool m_pumpQueued = false; // a pump waits at the end of this turn
};

} // namespace kelvarn::net
