#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <deque>

class QTcpSocket;
class QTimer;

namespace kelvarn {

// The way out of one connected socket. Packets without an end mark end where
// the receiver hears nothing more for a moment, so two of them written back
// to back would arrive as one ("C:oneC:two", a zoom and a lock lost in each
// other). After such a packet the next write waits until the receiver has
// taken what was sent and a quiet gap longer than its idle rule has passed;
// what comes meanwhile queues behind it, in order, without blocking anything.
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

    explicit Outbox(QTcpSocket* socket);

    // Writes the packet now, or queues it behind an unterminated one.
    void send(const QByteArray& packet);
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
    void write(const QByteArray& packet);
    void hold();
    void poll();
    void release();
    void finish();
    qint64 unacknowledged() const;

    QPointer<QTcpSocket> m_socket;
    QTimer* m_timer = nullptr;
    std::deque<QByteArray> m_queue;
    qint64 m_queuedBytes = 0;
    QByteArray m_lastOpen; // the unterminated packet written last, while nothing followed it
    bool m_holding = false;
    bool m_acknowledged = false; // the held packet has reached the receiver
    bool m_closing = false;
};

} // namespace kelvarn
