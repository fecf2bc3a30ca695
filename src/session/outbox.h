#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <deque>

class QTcpSocket;
class QTimer;

namespace kelvarn {

// Bytes written to the socket that its receiver has not acknowledged yet:
// those the socket still holds and, where the system tells, those sent and
// not acknowledged. 0 once the receiver has everything (or there is no socket).
qint64 unacknowledgedBytes(const QTcpSocket* socket);

// The way out of one connected socket.
//
// Board items leave together: those sent to the socket in one turn of the
// event loop go out in one write at the end of that turn, a run of items of
// one channel at a time (see wire::mayShareWrite), because every receiver
// takes such a read apart anyway, while a write per item per peer cost a full
// host more than all its other work. Every other packet leaves at once, in its
// own write, behind the items that waited before it.
//
// Packets without an end mark end where the receiver hears nothing more for a
// moment, so two of them written back to back would arrive as one
// ("C:oneC:two", a zoom and a lock lost in each other). After such a packet
// the next write waits until the receiver has taken what was sent and a quiet
// gap longer than its idle rule has passed; what comes meanwhile queues behind
// it, in order, without blocking anything.
//
// Lives as a child of its socket, so a closed connection still lets its queue
// leave, paced, before it goes.
class Outbox : public QObject {
    Q_OBJECT
  public:
    // The quiet gap after an unterminated packet: the receiver's idle rule
    // with a margin for its timer.
    static constexpr int kGapMs = 25;
    // How often the acknowledgement of an unterminated packet is looked for.
    static constexpr int kAckPollMs = 2;
    // Most bytes that wait for a gap. A peer flooding unterminated packets
    // would otherwise make the queue of every receiver grow without end; past
    // this the queue goes out unpaced, as a sender without pacing would.
    static constexpr qint64 kMaxQueuedBytes = 256 * 1024;
    // Most bytes of items joined into one write; a longer run takes several.
    static constexpr qint64 kMaxWriteBytes = 64 * 1024;

    explicit Outbox(QTcpSocket* socket);

    // When an item leaves: with the others at the end of this turn, or now
    // (the owner knows that the turn is ending).
    enum class When { EndOfTurn, Now };

    // An item (or a run of items of one channel) waits for the end of this
    // turn, to leave with the others; any other packet is written now. Both
    // queue behind an unterminated packet until its gap is over.
    void send(const QByteArray& packet, When when = When::EndOfTurn);
    // The rest of an unterminated packet that is already on its way: when
    // the last thing sent is exactly `soFar`, `rest` follows it at once, and
    // the receiver reads the two as one packet. Returns false otherwise.
    bool sendRest(const QByteArray& soFar, const QByteArray& rest);
    // Bytes queued here, not yet handed to the socket.
    qint64 queuedBytes() const { return m_queuedBytes; }
    // Nothing queued and nothing waited for.
    bool isIdle() const { return m_queue.empty() && !m_holding; }
    // Once the queue has left, closes the connection gracefully.
    void closeWhenSent();

  signals:
    // The queue is empty and the last unterminated packet's gap is over.
    void drained();

  private:
    // Writes what may leave now, in order: runs of items joined, any other
    // packet alone, and nothing more after an unterminated one until its gap
    // is over (or everything, once the queue has outgrown kMaxQueuedBytes).
    void pump(bool gapEnded = false);
    void pumpAtEndOfTurn();
    void write(const QByteArray& bytes);
    void hold();
    void poll();
    void finish();

    QPointer<QTcpSocket> m_socket;
    QTimer* m_timer = nullptr;
    std::deque<QByteArray> m_queue;
    qint64 m_queuedBytes = 0;
    QByteArray m_lastOpen; // the unterminated packet written last, while nothing followed it
    bool m_holding = false;
    bool m_acknowledged = false; // the held packet has reached the receiver
    bool m_closing = false;
    bool m_pumpQueued = false; // a pump waits at the end of this turn
};

} // namespace kelvarn
