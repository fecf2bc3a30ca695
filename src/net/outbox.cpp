/*
 * Queues outgoing packets for one socket and writes them paced, so that each non-item write
 * reaches the receiver as a read of its own, while runs of items share writes of at most
 * kMaxWriteBytes. send and sendRun build entries; queue sorts them into the numbered main queue or
 * the chat queue and calls pump, which writes whatever its gates allow. A gate is an After: a mark
 * on a leader outbox that the receiver must have acknowledged, a pause after that, and an earliest
 * time. Acknowledgement is bytes written minus what the socket and, on Linux, the kernel still
 * hold; one timer polls it and wakes pump.
 */
#include "net/outbox.h"

#include "wire/framer.h"
#include "wire/kinds.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#if defined(Q_OS_LINUX)
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace kelvarn::net {

namespace {
// Two absent gates are equal, one absent and one present are not, and two present ones must match
// in every field; entries join only under equal gates.
bool sameAfter(const std::optional<Outbox::After>& a, const std::optional<Outbox::After>& b) {
    if (!a || !b)
        return !a && !b;
    return a->leader == b->leader && a->mark == b->mark && a->pauseMs == b->pauseMs &&
           a->notBeforeMs == b->notBeforeMs;
}
} // namespace

// One clock for every Outbox, started on first use; notBeforeMs and all the seen-at stamps are
// milliseconds on it, so they compare only with values from now().
qint64 Outbox::now() {
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

// Parented to the socket, so it goes when the socket goes. While leads are watched, each timeout
// first refreshes acknowledgements and polls again every kAckPollMs until none are outstanding;
// then it pumps.
Outbox::Outbox(QTcpSocket* socket) : QObject(socket), m_socket(socket) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_watchingLeads) {
            noteAcknowledged();
            m_watchingLeads = !m_unacknowledged.empty() && connected();
            if (m_watchingLeads)
                waitFor(kAckPollMs);
        }
        pump();
    });
}

bool Outbox::connected() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

// Example: 10000 bytes written, with 1500 still in the socket's buffer or the kernel's send queue,
// gives 8500 acknowledged.
qint64 Outbox::acknowledged() const {
    return m_written - unacknowledgedBytes(m_socket);
}

// The first byte is the kind letter that sorts the entry; an empty packet has none and is dropped.
void Outbox::send(const QByteArray& packet, std::optional<After> after) {
    if (packet.isEmpty())
        return;
    Entry e;
    e.own = packet;
    e.size = packet.size();
    e.letter = packet[0];
    e.after = std::move(after);
    queue(std::move(e));
}

// The entry covers the shared run from `from` to the run's end as it stands now; a null or empty
// run queues nothing.
void Outbox::sendRun(const SharedRunPtr& run, qsizetype from) {
    if (!run || run->end <= from)
        return;
    Entry e;
    e.run = run;
    e.from = from;
    e.size = run->end - from;
    e.letter = (*run->bytes)[from];
    queue(std::move(e));
}

// From now on this outbox's items wait for the leader's latest leading packet, and leading packets
// queued there close this outbox's open run.
void Outbox::follow(Outbox* leader) {
    m_leader = leader;
    if (leader)
        leader->m_followers.emplace_back(this);
}

// Only the back entry can be an open run; clearing `open` marks that it takes nothing more.
void Outbox::closeOpenRun() {
    if (!m_main.empty() && m_main.back().run)
        m_main.back().run->open = false;
}

void Outbox::queue(Entry e) {
    if (m_closing)
        return;
    const bool item = wire::isItemKind(e.letter);
    // Nothing may join what waits before it once something else is behind.
    if (!wire::yields(e.letter))
        closeOpenRun();
    // A stroke on the other connection must not pass this.
    if (wire::leads(e.letter))
        for (const QPointer<Outbox>& f : m_followers)
            if (f)
                f->closeOpenRun();
    // An item follows the leading packets queued before it on the other
    // connection of the same peer.
    if (item && m_leader && !e.after) {
        // Zero means the leader has queued no leading packet; a lead already settled adds no gate.
        const Mark lead = m_leader->lastLead();
        if (lead != 0 && !m_leader->isSettled(lead, m_leader->lastLeadPause()))
            e.after = After{m_leader, lead, m_leader->lastLeadPause(), 0};
    }
    // A queueAfter gate that has opened is dropped once, for all later entries.
    if (m_queueAfter && isOpen(*m_queueAfter))
        m_queueAfter.reset();
    if (m_queueAfter) {
        // With a different leader the queueAfter gate replaces the entry's own; with the same
        // leader each field takes the stricter value, e.g. marks 7 and 9 with pauses 40 and 20
        // give mark 9, pause 40.
        if (!e.after || e.after->leader != m_queueAfter->leader) {
            e.after = m_queueAfter;
        } else {
            e.after->mark = std::max(e.after->mark, m_queueAfter->mark);
            e.after->pauseMs = std::max(e.after->pauseMs, m_queueAfter->pauseMs);
            e.after->notBeforeMs = std::max(e.after->notBeforeMs, m_queueAfter->notBeforeMs);
        }
    }
    // m_queuedBytes counts both queues, m_chatBytes only the chat part of it.
    m_queuedBytes += e.size;
    if (wire::yields(e.letter)) {
        m_chatBytes += e.size;
        m_chat.push_back(std::move(e));
    } else {
        // Marks rise in queue order. Only main entries get one, and chat is written with mark 0,
        // so chat writes are never tracked for acknowledgement.
        e.mark = m_nextMark++;
        if (wire::leads(e.letter)) {
            m_lastLead = e.mark;
            // A terminated leading kind asks followers for kSwitchPauseMs after its
            // acknowledgement, any other leading kind for the sender pause.
            m_lastLeadPause =
                wire::isTerminatedKind(e.letter) ? kSwitchPauseMs : wire::Framer::kSenderPauseMs;
        }
        Entry* back = m_main.empty() ? nullptr : &m_main.back();
        // Joined to the run of items before it where the two are one stretch.
        const bool joins = item && back && back->size + e.size <= kMaxWriteBytes &&
                           wire::mayShareWrite(back->letter, e.letter) &&
                           sameAfter(back->after, e.after) && back->pauseAfterMs == 0;
        // Only own bytes are appended here; shared runs stay entries of their own and may still
        // share a write in pump.
        if (joins && !e.run && !back->run) {
            // The run grows geometrically, so a long burst costs no more
            // than its bytes.
            QByteArray& run = back->own;
            const qsizetype needed = run.size() + e.size;
            // A shared buffer would be copied by the append anyway, so it is reserved too: at
            // least the needed size, twice the current size up to kMaxWriteBytes, and 1024 bytes.
            if (run.capacity() < needed || !run.isDetached())
                run.reserve(std::max({needed, std::min(2 * run.size(), qsizetype(kMaxWriteBytes)),
                                      qsizetype(1024)}));
            run.append(e.own);
            back->size = run.size();
            // The run takes the mark of its newest part, so acknowledging that mark means the
            // whole run arrived.
            back->mark = e.mark;
        } else {
            // Counts non-item main entries; while it is zero, items wait for the end of the turn.
            if (!item)
                ++m_othersQueued;
            m_main.push_back(std::move(e));
        }
    }
    // Items wait for the others of this turn, unless something else follows
    // them or a full write of them is waiting already.
    if (item && m_othersQueued == 0 && m_queuedBytes < kMaxWriteBytes) {
        m_turnEnded = false;
        pumpAtEndOfTurn();
        return;
    }
    pump();
}

// Everything still queued is dropped. m_closing is set only after send, because queue ignores
// entries once closing; a pause under way still delays the close until pump ends it.
void Outbox::sendLast(const QByteArray& packet) {
    m_main.clear();
    m_chat.clear();
    m_queuedBytes = 0;
    m_chatBytes = 0;
    m_othersQueued = 0;
    send(packet);
    m_closing = true;
    if (isIdle())
        finish();
}

// With main entries waiting, the pause follows the last of them and the longer of two pauses wins;
// with none, it starts now and covers the bytes already written.
void Outbox::pauseAfterLast(int pauseMs) {
    if (!m_main.empty())
        m_main.back().pauseAfterMs = std::max(m_main.back().pauseAfterMs, pauseMs);
    else
        startPause(pauseMs);
}

// Releasing may gate the chat queue behind `after`; holding drops any gate. The seen-at stamp
// restarts either way.
void Outbox::holdChat(bool hold, std::optional<After> after) {
    m_chatHeld = hold;
    m_chatAfter = hold ? std::nullopt : std::move(after);
    m_chatAfterSeenAt = -1;
    if (!hold)
        pump();
}

// Closing the open run keeps entries queued from now on out of a write with entries queued before.
void Outbox::queueAfter(const After& after) {
    closeOpenRun();
    m_queueAfter = after;
}

// Without a leader, only the earliest time counts.
bool Outbox::isOpen(const After& a) const {
    return (!a.leader || a.leader->isSettled(a.mark, a.pauseMs)) && now() >= a.notBeforeMs;
}

bool Outbox::isIdle() const {
    return m_main.empty() && m_chat.empty() && !m_pausing;
}

void Outbox::closeWhenSent() {
    m_closing = true;
    if (isIdle())
        finish();
}

// Const, but it updates mutable bookkeeping. It pops each mark whose last byte is acknowledged:
// with (4, end 1200) and (5, end 3000) and 2000 acknowledged, mark 4 counts as acknowledged and 5
// waits. The time stamped is when this call noticed it.
void Outbox::noteAcknowledged() const {
    if (m_unacknowledged.empty())
        return;
    const qint64 acked = acknowledged();
    bool moved = false;
    while (!m_unacknowledged.empty() && m_unacknowledged.front().end <= acked) {
        m_acknowledgedMark = m_unacknowledged.front().mark;
        m_unacknowledged.pop_front();
        moved = true;
    }
    if (moved)
        m_acknowledgedAt = now();
}

// A zero mark or a lost connection counts as taken in, so followers gated on a leader that went
// away are not held; marks not yet written are not taken in.
bool Outbox::isTakenIn(Mark mark) const {
    if (mark == 0 || !connected())
        return true;
    if (mark > m_writtenMark)
        return false;
    noteAcknowledged();
    return mark <= m_acknowledgedMark;
}

// The pause runs from the latest acknowledgement noticed for any mark, not necessarily this one.
bool Outbox::isSettled(Mark mark, int pauseMs) const {
    if (!isTakenIn(mark))
        return false;
    return !connected() || mark == 0 || m_acknowledgedAt < 0 || now() - m_acknowledgedAt >= pauseMs;
}

// At most one queued pump is pending; m_turnEnded lets that pump write the items held for the end
// of the turn.
void Outbox::pumpAtEndOfTurn() {
    if (m_pumpQueued)
        return;
    m_pumpQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pumpQueued = false;
            m_turnEnded = true;
            pump();
        },
        Qt::QueuedConnection);
}

// Returns the milliseconds to wait, 0 when open. The pause counts from the first call that finds
// the leader's mark taken in: seen at 100, pause 30, now 110 and notBeforeMs 0 give 20.
int Outbox::waitOf(Entry& e) const {
    if (!e.after)
        return 0;
    const After& a = *e.after;
    if (a.leader && !a.leader->isTakenIn(a.mark))
        return kAckPollMs;
    const qint64 t = now();
    if (e.afterSeenAt < 0)
        e.afterSeenAt = t;
    const qint64 ready = std::max(e.afterSeenAt + a.pauseMs, a.notBeforeMs);
    return ready > t ? int(ready - t) : 0;
}

// One timer serves every wait, so a later deadline never replaces an earlier one; waits of zero or
// less become 1 ms.
void Outbox::waitFor(int ms) {
    ms = std::max(ms, 1);
    if (m_timer->isActive() && m_timer->remainingTime() <= ms)
        return;
    m_timer->start(ms);
}

// The pause ends pauseMs after the receiver has acknowledged every byte written so far.
void Outbox::startPause(int ms) {
    m_pausing = true;
    m_pauseEnd = m_written;
    m_pauseMs = ms;
    m_pauseAckedAt = -1;
}

// Writes from the main queue first, and from chat only when main is empty, until a gate, a pause
// or the turn's end stops it.
void Outbox::pump() {
    if (!connected()) {
        // Nothing more can leave; what waited goes with the connection.
        m_main.clear();
        m_chat.clear();
        m_queuedBytes = 0;
        m_chatBytes = 0;
        m_othersQueued = 0;
        m_pausing = false;
        return;
    }
    // Chat that is held waits whatever its amount: its bound is the
    // channel's, which lets a peer go that has too much waiting.
    const bool unpaced = m_queuedBytes - (m_chatHeld ? m_chatBytes : 0) > kMaxQueuedBytes;
    QPointer<Outbox> alive(this);
    bool moved = false;
    while (alive && connected()) {
        if (m_pausing && !unpaced) {
            if (acknowledged() < m_pauseEnd) {
                waitFor(kAckPollMs);
                return;
            }
            // The receiver has it; its idle rule runs from about now.
            if (m_pauseAckedAt < 0)
                m_pauseAckedAt = now();
            const qint64 left = m_pauseAckedAt + m_pauseMs - now();
            if (left > 0) {
                waitFor(int(left));
                return;
            }
        }
        // Reached when the pause has run out, or is skipped while unpaced.
        if (m_pausing) {
            m_pausing = false;
            moved = true;
        }
        if (!m_main.empty()) {
            Entry& front = m_main.front();
            const bool item = wire::isItemKind(front.letter);
            if (item && !m_turnEnded && m_othersQueued == 0 && !unpaced) {
                pumpAtEndOfTurn();
                break;
            }
            if (!unpaced) {
                if (const int wait = waitOf(front); wait > 0) {
                    waitFor(wait);
                    break;
                }
            }
            if (!item) {
                if (m_lastWroteItems && !unpaced) {
                    // Not in the read of the items before it.
                    m_lastWroteItems = false;
                    startPause(wire::Framer::kSenderPauseMs);
                    continue;
                }
                Entry e = std::move(front);
                m_main.pop_front();
                --m_othersQueued;
                m_queuedBytes -= e.size;
                write(e.bytes(), e.letter, e.mark, e.pauseAfterMs);
                moved = true;
                continue;
            }
            // A run of items, joined with those behind it that may go too.
            closeOpenRun();
            Entry first = std::move(front);
            m_main.pop_front();
            m_queuedBytes -= first.size;
            QByteArray joined; // only when more than one goes
            Mark last = first.mark;
            int pauseAfter = first.pauseAfterMs;
            // Joining stops at the first entry that may not share the write, would pass
            // kMaxWriteBytes, or is still gated, and after any part that wants a pause behind it.
            while (pauseAfter == 0 && !m_main.empty()) {
                Entry& next = m_main.front();
                const qsizetype soFar = joined.isEmpty() ? first.size : joined.size();
                if (!wire::mayShareWrite(first.letter, next.letter) ||
                    soFar + next.size > kMaxWriteBytes || (!unpaced && waitOf(next) > 0))
                    break;
                if (joined.isEmpty()) {
                    joined.reserve(soFar + next.size);
                    joined.append(first.bytes());
                }
                if (next.run)
                    next.run->open = false; // all it holds goes now
                joined.append(next.bytes());
                last = next.mark;
                pauseAfter = next.pauseAfterMs;
                m_queuedBytes -= next.size;
                m_main.pop_front();
            }
            // The write carries the mark and the pause of its last part.
            write(joined.isEmpty() ? first.bytes() : QByteArrayView(joined), first.letter, last,
                  pauseAfter);
            moved = true;
            continue;
        }
        if (!m_chat.empty() && !m_chatHeld) {
            if (m_chatAfter && !unpaced) {
                // A throwaway entry lets waitOf judge the chat gate; its seen-at stamp is kept in
                // m_chatAfterSeenAt between calls.
                Entry gate;
                gate.after = m_chatAfter;
                gate.afterSeenAt = m_chatAfterSeenAt;
                const int wait = waitOf(gate);
                m_chatAfterSeenAt = gate.afterSeenAt;
                if (wait > 0) {
                    waitFor(wait);
                    break;
                }
                m_chatAfter.reset();
            }
            if (!unpaced) {
                if (const int wait = waitOf(m_chat.front()); wait > 0) {
                    waitFor(wait);
                    break;
                }
            }
            if (m_lastWroteItems && !unpaced) {
                m_lastWroteItems = false;
                startPause(wire::Framer::kSenderPauseMs);
                continue;
            }
            Entry e = std::move(m_chat.front());
            m_chat.pop_front();
            m_queuedBytes -= e.size;
            m_chatBytes -= e.size;
            write(e.bytes(), e.letter, 0, e.pauseAfterMs);
            moved = true;
            continue;
        }
        break;
    }
    // drained is emitted only when this call wrote something or ended a pause, and left both
    // queues empty with no pause running.
    if (!alive || !moved || !isIdle())
        return;
    emit drained();
    if (alive && m_closing)
        finish();
}

// m_written becomes the stream offset after these bytes; each tracked mark records it as its end,
// which noteAcknowledged compares with acknowledged().
void Outbox::write(QByteArrayView bytes, char letter, Mark lastMark, int pauseAfterMs) {
    if (!connected() || bytes.isEmpty())
        return;
    m_socket->write(bytes.data(), bytes.size());
    m_written += bytes.size();
    if (lastMark != 0) {
        m_writtenMark = lastMark;
        m_unacknowledged.push_back({lastMark, m_written});
        // Once the latest lead has been written and is still unacknowledged, the timer polls so
        // that its acknowledgement time is noticed promptly.
        if (lastMark >= m_lastLead && m_lastLead > m_acknowledgedMark) {
            // Followers ask when the lead arrived: the time is seen here.
            m_watchingLeads = true;
            waitFor(kAckPollMs);
        }
    }
    // Anything but items is a read of its own.
    m_lastWroteItems = wire::isItemKind(letter);
    // A non-item write is followed by at least the sender pause, even when none was asked for.
    if (!m_lastWroteItems)
        pauseAfterMs = std::max(pauseAfterMs, wire::Framer::kSenderPauseMs);
    if (pauseAfterMs > 0)
        startPause(pauseAfterMs);
    // A failed write reports the drop from inside flush().
    m_socket->flush();
}

// Asks for the close only while still connected.
void Outbox::finish() {
    if (connected())
        m_socket->disconnectFromHost();
}

// Used by acknowledged(); without a socket it reports nothing waiting.
qint64 unacknowledgedBytes(const QTcpSocket* socket) {
    if (!socket)
        return 0;
    qint64 waiting = socket->bytesToWrite();
#if defined(Q_OS_LINUX)
    // Bytes the system has not had acknowledged by the receiver yet.
    int unacknowledged = 0;
    const auto fd = socket->socketDescriptor();
    if (fd >= 0 && ::ioctl(int(fd), SIOCOUTQ, &unacknowledged) == 0)
        waiting += unacknowledged;
#endif
    return waiting;
}

} // namespace kelvarn::net
