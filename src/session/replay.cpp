#include "session/replay.h"

#include "net/channel.h"
#include "wire/framer.h"

#include <algorithm>

namespace kelvarn {

namespace {
int channelIndex(const QByteArray& packet) {
    return StoryChapter::channelIndex(wire::channelOf(packet));
}

// The pause after a run before the other connection goes on: a packet
// without end mark is taken in only once the receiver's idle rule has run.
int pauseAfterRun(bool endsOpen) {
    return endsOpen ? wire::Framer::kSenderPauseMs : net::Outbox::kSwitchPauseMs;
}
} // namespace

Replay::Replay(net::Channel& control, int controlSlot, net::Channel& drawing, int drawingSlot,
               std::shared_ptr<const StoryChapter> chapter, std::uint64_t storyEnd,
               bool controlFirst, QObject* parent)
    : QObject(parent), m_control(control), m_drawing(drawing), m_slot{drawingSlot, controlSlot},
      m_walk(std::move(chapter)), m_passOver{drawingSlot, controlSlot}, m_storyEnd(storyEnd) {
    // The chapter as it is now, and nothing of it from this newcomer.
    m_planned = m_walk.chapter().size();
    m_plan = planRuns(m_walk.chapter(), 0, m_planned, controlFirst ? 1 : 0, m_passOver);
    if (controlFirst) {
        // As if a run on the control slot had just been handed out, with a
        // packet without end mark (a zoom or a map may be among it).
        m_run = 1;
        m_runStart = net::Outbox::now();
        m_runEndsOpen = true;
    }
    // An outbox that let its queue go may take more.
    for (net::Channel* c : {&m_control, &m_drawing})
        connect(c, &net::Channel::drained, this, [this, c](int slot) {
            if (slot == m_slot[c == &m_drawing ? 0 : 1])
                feedLater();
        });
}

void Replay::start() {
    m_started = true;
    feed();
}

void Replay::enqueue(const QByteArray& packet, std::optional<std::uint64_t> number) {
    if (m_finished || packet.isEmpty() || (number && *number < m_storyEnd))
        return;
    if (number && m_walk.chapter().holds(*number)) {
        // The walk takes it from the chapter, in the order the pixels need;
        // it may go at once, also while a switch is waited for.
        feedLater();
        return;
    }
    m_live.push_back(packet);
    m_liveBytes += packet.size();
    if (m_liveBytes > kMaxBacklogBytes && !m_overflowed) {
        m_overflowed = true;
        emit overflowed();
        return;
    }
    feedLater();
}

void Replay::feedLater() {
    if (!m_started || m_finished || m_feedQueued)
        return;
    m_feedQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_feedQueued = false;
            feed();
        },
        Qt::QueuedConnection);
}

bool Replay::planMore() {
    // Items drawn since the plan was made follow it, in a plan of their own
    // that starts on the connection handed out to last.
    const std::size_t size = m_walk.chapter().size();
    if (size <= m_planned)
        return false;
    m_plan = planRuns(m_walk.chapter(), m_planned, size, std::max(m_run, 0), m_passOver);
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

std::optional<net::Outbox::After> Replay::afterLastRun(int channel) const {
    if (m_run < 0 || m_run == channel)
        return std::nullopt;
    const net::Outbox* previous = channelOf(m_run).outbox(m_slot[std::size_t(m_run)]);
    if (!previous)
        return std::nullopt;
    // The receiver has the run at least once it is acknowledged, and draws
    // it at its own pace from when it could start.
    const int pause = pauseAfterRun(m_runEndsOpen);
    return net::Outbox::After{previous, previous->lastMark(), pause,
                              m_runStart + m_runBytes / kReceiverBytesPerMs + pause};
}

void Replay::feed() {
    if (m_finished || !m_started)
        return;
    if (!m_control.isConnected(m_slot[1]) && !m_drawing.isConnected(m_slot[0])) {
        finish();
        return;
    }
    QPointer<Replay> alive(this);
    qint64 budget = kSliceBytes;
    while (alive && budget > 0) {
        const int channel = nextChannel();
        if (channel < 0) {
            finish();
            return;
        }
        net::Channel& c = channelOf(channel);
        const int slot = m_slot[std::size_t(channel)];
        if (c.unsentBytes(slot) > kHighWaterBytes)
            return; // its outbox says when it has let that go
        const QByteArray run = takeRun(channel, budget);
        if (run.isEmpty())
            return;
        std::optional<net::Outbox::After> after;
        if (channel != m_run) {
            after = afterLastRun(channel);
            m_runStart = std::max(net::Outbox::now(), after ? after->notBeforeMs : 0);
            m_runBytes = 0;
            m_run = channel;
        }
        m_runBytes += run.size();
        m_runEndsOpen = !wire::isTerminatedKind(run[0]);
        budget -= run.size();
        if (!c.send(slot, run, after)) {
            // The newcomer is gone, or half gone: nothing more reaches it in order.
            if (alive)
                finish();
            return;
        }
    }
    // A slice per turn: the other peers' items pass in between.
    if (alive)
        feedLater();
}

void Replay::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_live.clear();
    m_liveBytes = 0;
    emit finished();
}

} // namespace kelvarn
