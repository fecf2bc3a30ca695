#include "session/replay.h"

#include "session/slots.h"

#include <QTimer>
#include <algorithm>

namespace kelvarn {

namespace {
int channelIndex(const QByteArray& packet) {
    return StoryChapter::channelIndex(wire::channelOf(packet));
}
} // namespace

// ---------------------------------------------------------------- Replay

Replay::Replay(SocketSlots& control, int controlSlot, SocketSlots& drawing, int drawingSlot,
               std::shared_ptr<const StoryChapter> chapter, std::uint64_t storyEnd,
               bool controlFirst, QObject* parent)
    : QObject(parent), m_control(control), m_drawing(drawing), m_slot{drawingSlot, controlSlot},
      m_walk(std::move(chapter)), m_passOver{drawingSlot, controlSlot}, m_storyEnd(storyEnd) {
    // The chapter as it is now, and nothing of it from this newcomer.
    m_planned = m_walk.chapter().size();
    m_plan = planRuns(m_walk.chapter(), 0, m_planned, controlFirst ? 1 : 0, m_passOver);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &Replay::step);
    m_clock.start();
    if (controlFirst) {
        // As if a run on the control slot had just ended, with a packet
        // without end mark (a zoom or a map may be among it).
        m_run = 1;
        m_runStart = 0;
        m_runEndsOpen = true;
    }
    // A slot whose outbox just let a paced packet go may take more at once.
    for (SocketSlots* s : {&m_control, &m_drawing})
        connect(s, &SocketSlots::drained, this, [this, s](int slot) {
            if (slot == m_slot[s == &m_drawing ? 0 : 1] && m_started && !m_finished)
                wait(0);
        });
}

void Replay::start() {
    m_started = true;
    wait(0);
}

void Replay::enqueue(const QByteArray& packet, std::optional<std::uint64_t> number) {
    if (m_finished || packet.isEmpty() || (number && *number < m_storyEnd))
        return;
    if (number && m_walk.chapter().holds(*number)) {
        // The walk takes it from the chapter, in the order the pixels need;
        // it may go at once, also while a switch is waited for.
        if (m_started)
            wait(0);
        return;
    }
    m_live.push_back(packet);
    m_liveBytes += packet.size();
    if (m_liveBytes > kMaxBacklogBytes && !m_overflowed) {
        m_overflowed = true;
        emit overflowed();
        return;
    }
    if (m_started)
        wait(0);
}

void Replay::wait(int ms) {
    m_timer->start(std::max(ms, 0));
}

bool Replay::planMore() {
    // Items drawn since the plan was made follow it, in a plan of their own
    // that starts on the channel written to last.
    const std::size_t size = m_walk.chapter().size();
    if (size <= m_planned)
        return false;
    m_plan = planRuns(m_walk.chapter(), m_planned, size, m_lastSent, m_passOver);
    m_planned = size;
    m_runIndex = 0;
    m_itemIndex = 0;
    return true;
}

int Replay::nextChannel() {
    while (m_runIndex < m_plan.size() || planMore())
        if (m_runIndex < m_plan.size())
            return m_plan[m_runIndex].channel;
    if (!m_live.empty())
        return channelIndex(m_live.front());
    return -1;
}

QByteArray Replay::takeRun(int channel, qint64 budget) {
    QByteArray run;
    // The story first: the current run of the plan, as far as the budget goes.
    if (m_runIndex < m_plan.size()) {
        const std::vector<std::uint32_t>& items = m_plan[m_runIndex].items;
        while (run.size() < budget && m_itemIndex < items.size())
            run += m_walk.take(items[m_itemIndex++]);
        if (m_itemIndex == items.size()) {
            ++m_runIndex;
            m_itemIndex = 0;
        }
        return run;
    }
    // Then what came meanwhile, strictly in order. A packet without end mark
    // goes alone: the outbox paces it, and anything written with it would
    // become part of it.
    while (run.size() < budget && !m_live.empty() && channelIndex(m_live.front()) == channel) {
        const QByteArray& next = m_live.front();
        const bool open = !wire::isTerminatedKind(next[0]);
        if (open && !run.isEmpty())
            break;
        run += next;
        m_liveBytes -= next.size();
        m_live.pop_front();
        if (open)
            break;
    }
    return run;
}

void Replay::step() {
    if (m_finished)
        return;
    if (!m_control.isConnected(m_slot[1]) && !m_drawing.isConnected(m_slot[0])) {
        finish();
        return;
    }
    const qint64 now = m_clock.elapsed();
    if (m_switching && nextChannel() == m_run) {
        // More came for the channel of the run: it goes on at once, and the
        // switch waits from its new end.
        m_switching = false;
        m_ackedAt = -1;
    }
    if (m_switching) {
        SocketSlots& previous = socketsOf(m_run);
        if (previous.isConnected(m_slot[std::size_t(m_run)])) {
            if (previous.unacknowledgedBytes(m_slot[std::size_t(m_run)]) > 0) {
                wait(kPollMs);
                return;
            }
            if (m_ackedAt < 0)
                m_ackedAt = now;
            // The receiver has had the run at least since it was acknowledged
            // (on a network for a round trip before that), and had it no
            // earlier than it was written; it draws it at its own pace.
            const qint64 gap = m_runEndsOpen ? kOpenPacketGapMs : kSwitchGapMs;
            const qint64 drawn = m_runStart + m_runBytes / kReceiverBytesPerMs;
            const qint64 readyAt = std::max({m_ackedAt, m_runEnd + gap, drawn + gap});
            if (now < readyAt) {
                wait(int(readyAt - now));
                return;
            }
        }
        m_switching = false;
        m_ackedAt = -1;
        m_run = -1;
    }

    QPointer<Replay> alive(this);
    qint64 budget = kSliceBytes;
    while (budget > 0) {
        const int channel = nextChannel();
        if (channel < 0 || (m_run >= 0 && channel != m_run)) {
            if (m_run < 0) {
                finish();
                return;
            }
            // The other channel, or the end: the run so far must be in first.
            m_switching = true;
            wait(0);
            return;
        }
        SocketSlots& s = socketsOf(channel);
        const int slot = m_slot[std::size_t(channel)];
        if (s.unsentBytes(slot) > kHighWaterBytes) {
            wait(kPollMs);
            return;
        }
        const QByteArray run = takeRun(channel, budget);
        if (run.isEmpty()) {
            wait(kPollMs);
            return;
        }
        if (m_run < 0) {
            m_run = channel;
            m_runStart = now;
            m_runBytes = 0;
        }
        m_runBytes += run.size();
        m_runEnd = now;
        m_runEndsOpen = !wire::isTerminatedKind(run[0]);
        m_lastSent = channel;
        budget -= run.size();
        const bool sent = s.send(slot, run);
        if (!alive)
            return;
        if (!sent) {
            // The newcomer is gone, or half gone: nothing more reaches it in order.
            finish();
            return;
        }
    }
    wait(0);
}

void Replay::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_timer->stop();
    m_live.clear();
    m_liveBytes = 0;
    emit finished();
}

// ---------------------------------------------------------------- Latecomers

Latecomers::Latecomers(SocketSlots& control, SocketSlots& drawing, QObject* parent)
    : QObject(parent), m_control(control), m_drawing(drawing) {
    m_clock.start();
    m_chatTimer = new QTimer(this);
    m_chatTimer->setInterval(Replay::kPollMs);
    connect(m_chatTimer, &QTimer::timeout, this, &Latecomers::sendWaitingChat);
}

void Latecomers::clear() {
    for (auto& [slot, peer] : m_peers)
        if (peer.replay)
            peer.replay->deleteLater();
    m_peers.clear();
    m_controlOf.clear();
    m_story.reset();
    m_chat.clear();
}

void Latecomers::welcomed(int controlSlot) {
    Newcomer& peer = m_peers[controlSlot];
    peer = Newcomer{};
    peer.welcomedAt = m_clock.elapsed();
    for (QByteArray& line : m_chat.lines()) {
        peer.chatBytes += line.size();
        peer.chat.push_back(std::move(line));
    }
    peer.chatWaiting = true;
    // A peer without a drawing connection by then gets its history anyway.
    QTimer::singleShot(kChatAloneMs, m_chatTimer, qOverload<>(&QTimer::start));
}

void Latecomers::boardUpToDate(int controlSlot) {
    const auto it = m_peers.find(controlSlot);
    if (it == m_peers.end() || it->second.boardUpToDate)
        return;
    it->second.boardUpToDate = true;
    if (it->second.chatWaiting)
        m_chatTimer->start();
}

bool Latecomers::extendWaitingLine(int controlSlot, const QByteArray& soFar,
                                   const QByteArray& rest) {
    const auto it = m_peers.find(controlSlot);
    if (it == m_peers.end() || !it->second.chatWaiting || it->second.chat.empty() ||
        it->second.chat.back() != soFar)
        return false;
    it->second.chat.back() += rest;
    it->second.chatBytes += rest.size();
    return true;
}

void Latecomers::sendWaitingChat() {
    const qint64 now = m_clock.elapsed();
    std::vector<int> ready;
    bool polling = false;
    qint64 aloneIn = -1; // until the next peer without drawing connection counts as alone
    for (auto& [slot, peer] : m_peers) {
        if (!peer.chatWaiting)
            continue;
        // Waiting for the board is not polled: its end starts the timer.
        const qint64 untilAlone = kChatAloneMs - (now - peer.welcomedAt);
        if (!peer.boardUpToDate && (peer.drawing != 0 || untilAlone > 0)) {
            if (peer.drawing == 0 && (aloneIn < 0 || untilAlone < aloneIn))
                aloneIn = untilAlone;
            continue;
        }
        if (m_control.isConnected(slot) && m_control.unacknowledgedBytes(slot) > 0) {
            polling = true;
            continue;
        }
        if (peer.ackedAt < 0)
            peer.ackedAt = now;
        if (now - peer.ackedAt < Replay::kOpenPacketGapMs) {
            polling = true;
            continue;
        }
        ready.push_back(slot);
    }
    if (!polling)
        m_chatTimer->stop();
    if (aloneIn > 0 && !polling)
        QTimer::singleShot(int(aloneIn), m_chatTimer, qOverload<>(&QTimer::start));
    // Sending may end a connection and with it a newcomer: each is looked up again.
    QPointer<Latecomers> alive(this);
    for (int slot : ready) {
        const auto it = m_peers.find(slot);
        if (!alive || it == m_peers.end())
            return;
        it->second.chatWaiting = false;
        std::deque<QByteArray> lines = std::move(it->second.chat);
        // Plain chat lines: the outbox paces each behind the one before it.
        for (const QByteArray& line : lines)
            if (alive)
                m_control.send(slot, line);
    }
}

bool Latecomers::drawingAccepted(int drawingSlot) {
    const QHostAddress address = m_drawing.peerAddress(drawingSlot);
    const qint64 now = m_clock.elapsed();
    auto best = m_peers.end();
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        const Newcomer& p = it->second;
        if (p.drawing != 0 || now - p.welcomedAt > kPairWindowMs ||
            !m_control.isConnected(it->first) ||
            !m_control.peerAddress(it->first).isEqual(address, QHostAddress::TolerantConversion))
            continue;
        if (best == m_peers.end() || p.welcomedAt < best->second.welcomedAt)
            best = it;
    }
    if (best == m_peers.end())
        return false;
    const int controlSlot = best->first;
    Newcomer& peer = best->second;
    peer.drawing = drawingSlot;
    m_controlOf[drawingSlot] = controlSlot;
    auto* replay = new Replay(m_control, controlSlot, m_drawing, drawingSlot, m_story.chapter(),
                              m_story.nextNumber(), peer.resetSince, this);
    peer.replay = replay;
    connect(replay, &Replay::finished, this, [this, replay, controlSlot] {
        replay->deleteLater();
        auto it = m_peers.find(controlSlot);
        if (it != m_peers.end() && it->second.replay == replay)
            boardUpToDate(controlSlot);
    });
    connect(replay, &Replay::overflowed, this,
            [this, controlSlot] { emit overflowed(controlSlot); });
    replay->start();
    return true;
}

int Latecomers::drawingPartner(int controlSlot) const {
    const auto it = m_peers.find(controlSlot);
    return it == m_peers.end() ? 0 : it->second.drawing;
}

void Latecomers::forget(int controlSlot) {
    const auto it = m_peers.find(controlSlot);
    if (it == m_peers.end())
        return;
    if (it->second.replay)
        it->second.replay->deleteLater();
    m_controlOf.erase(it->second.drawing);
    m_peers.erase(it);
}

void Latecomers::forgetDrawing(int drawingSlot) {
    const auto owner = m_controlOf.find(drawingSlot);
    if (owner == m_controlOf.end())
        return;
    const auto it = m_peers.find(owner->second);
    if (it != m_peers.end() && it->second.replay) {
        it->second.replay->deleteLater();
        it->second.replay = nullptr;
    }
    // Its board gets nothing more; its chat need not wait for it.
    boardUpToDate(owner->second);
}

Replay* Latecomers::running(int controlSlot) const {
    const auto it = m_peers.find(controlSlot);
    if (it == m_peers.end() || !it->second.replay || it->second.replay->isFinished())
        return nullptr;
    return it->second.replay;
}

const Replay* Latecomers::replay(int controlSlot) const {
    return running(controlSlot);
}

bool Latecomers::send(wire::Channel channel, int slot, const QByteArray& packet,
                      std::optional<std::uint64_t> number) {
    const bool drawingChannel = channel == wire::Channel::Drawing;
    SocketSlots& sockets = drawingChannel ? m_drawing : m_control;
    if (!drawingChannel && !packet.isEmpty() && packet[0] == 'C') {
        // A line behind the history, which waits for the newcomer's board.
        const auto it = m_peers.find(slot);
        if (it != m_peers.end() && it->second.chatWaiting && sockets.isConnected(slot)) {
            it->second.chat.push_back(packet);
            it->second.chatBytes += packet.size();
            if (it->second.chatBytes > Replay::kMaxBacklogBytes)
                emit overflowed(slot);
            return true;
        }
    }
    if (packet.isEmpty() || !wire::changesBoard(packet[0]) || !sockets.isConnected(slot))
        return sockets.send(slot, packet);
    int controlSlot = slot;
    if (drawingChannel) {
        const auto owner = m_controlOf.find(slot);
        controlSlot = owner == m_controlOf.end() ? 0 : owner->second;
    }
    if (Replay* replay = running(controlSlot)) {
        replay->enqueue(packet, number);
        return true;
    }
    return sockets.send(slot, packet);
}

bool Latecomers::holdsBack(const QByteArray& packet) const {
    if (packet.isEmpty() || (!wire::changesBoard(packet[0]) && packet[0] != 'C'))
        return false;
    for (const auto& [slot, peer] : m_peers) {
        if (packet[0] == 'C' ? peer.chatWaiting : running(slot) != nullptr)
            return true;
    }
    return false;
}

void Latecomers::resetSent() {
    for (auto& [slot, peer] : m_peers)
        if (peer.drawing == 0)
            peer.resetSince = true;
}

} // namespace kelvarn
