#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace kelvarn::wire {

// Turns the arrivals of one socket into whole packets, under these rules:
// - A terminated kind ends at its first "++"; an unfinished one waits for
//   the next arrival.
// - An unterminated kind has no end mark, so it runs to the end of an arrival
//   and stays pending: the next arrival either begins a new packet (a known
//   kind letter and its separator, and "++" somewhere in it for a terminated
//   kind) and so completes it, or continues it. The owner calls flush() when
//   nothing more has arrived for kIdleFlushMs.
// - A first character of no known kind makes the rest of the buffer one
//   unrecognised packet, handed on as is.
// - A buffer that grows past kMaxBuffer without completing a packet is
//   discarded; the connection itself is the owner's business.
class Framer {
  public:
    static constexpr int kMaxBuffer = 64 * 1024;
    static constexpr int kIdleFlushMs = 20;
    // How long a sender pauses, once the receiver has a packet without end
    // mark, before it sends anything more on that connection: the idle rule
    // above with a margin for the receiver's timer. Every pause of the
    // program's senders is this one.
    static constexpr int kSenderPauseMs = kIdleFlushMs + 5;

    // Appends one arrival and returns the packets it completed, in order.
    std::vector<QByteArray> feed(const QByteArray& arrival);
    // Returns the pending unterminated packet, if any, and forgets it.
    std::optional<QByteArray> flush();
    // How many leading bytes of the first packet that the last feed() or
    // flush() returned had been returned once already. A network that hands an
    // unterminated packet over in two pieces further apart than the idle time
    // (a lost segment resent later) makes the first piece come out alone; an
    // arrival that then does not begin a packet of its own is the rest of
    // that one, and the whole packet comes out again with this count set.
    qsizetype continued() const { return m_reported; }
    bool hasPending() const { return m_pendingOpen; }
    // The kind letter of the pending packet, 0 for none.
    char pendingLetter() const { return m_pendingOpen && !m_buffer.isEmpty() ? m_buffer[0] : 0; }
    // Bytes held, complete or not.
    qsizetype buffered() const { return m_buffer.size(); }
    // How many times the buffer was discarded for growing too large.
    int discards() const { return m_discards; }
    void reset();

  private:
    void drain(std::vector<QByteArray>& out);
    void discard();

    QByteArray m_buffer;
    QByteArray m_lastOpen;      // the unterminated packet flushed last, while it may still go on
    qsizetype m_continued = 0;  // of m_buffer, the bytes already flushed once
    qsizetype m_reported = 0;   // what continued() tells
    bool m_pendingOpen = false; // m_buffer holds an unterminated packet that may go on
    bool m_skipping = false;    // dropping the rest of a discarded packet
    int m_discards = 0;
};

// True when an arrival starts like a fresh packet rather than a continuation.
bool beginsNewPacket(const QByteArray& arrival);

} // namespace kelvarn::wire
