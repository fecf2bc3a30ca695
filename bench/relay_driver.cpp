/*
 * Drives non-blocking sockets to a host from one thread: connectAll() joins the sender (peer 0)
 * and every receiver, sync() drains the streams, then run() or chat() measures. Every wait goes
 * through pump(), which reads each ready socket and hands receivers' drawing bytes to takeApart();
 * m_mode decides what takeApart() does with them. sendAll() pumps while the host is not reading,
 * so arrivals are taken apart even mid-send, which is why run() and takeApart() share m_sent,
 * m_sentNs and the latency pointers.
 */
#include "relay_driver.h"

#include "bench_support.h"

#include "wire/framer.h"
#include "wire/messages.h"
#include "wire/text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvarn::bench {

namespace {
constexpr std::int64_t kMs = 1'000'000;
// How long any single connection step may take before the run gives up.
constexpr std::int64_t kStepTimeoutNs = 5'000 * kMs;
// Every this many items a new stroke begins with a point item.
constexpr std::size_t kStrokeLength = 40;
} // namespace

RelayDriver::RelayDriver(std::uint16_t controlPort, std::uint16_t drawPort, int receivers)
    : m_controlPort(controlPort), m_drawPort(drawPort), m_peers(std::size_t(receivers) + 1) {}

RelayDriver::~RelayDriver() {
    closeAll();
}

#if defined(__linux__)
// Without the thread's CPU clock, hostCpu() returns 0 and hostCpuSeconds comes out 0.
void RelayDriver::setHostThread(pthread_t thread) {
    m_haveHostClock = pthread_getcpuclockid(thread, &m_hostClock) == 0;
}
#endif

double RelayDriver::hostCpu() const {
#if defined(__linux__)
    if (!m_haveHostClock)
        return 0;
    timespec ts{};
    clock_gettime(m_hostClock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
#else
    return 0;
#endif
}

// Each descriptor is set to -1 after closing, so a second call, such as the destructor's after an
// explicit one, closes nothing twice.
void RelayDriver::closeAll() {
    for (Peer& p : m_peers) {
        for (int* fd : {&p.control, &p.drawing}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }
}

// A stroke that wanders over the board: short segments like the ones a
// dragged pointer produces, a new stroke every kStrokeLength items. The
// coordinates stay away from the column that sync markers use.
const std::string& RelayDriver::item(std::size_t i) {
    // Items are generated on demand and cached, so an index always gives the same packet; e.g.
    // indices 0 and 40 become 'P' items and 41 an 'L'. The returned reference holds only until a
    // later call grows the cache.
    while (m_items.size() <= i) {
        const std::size_t n = m_items.size();
        const QPoint p = strokeWalk(int(n % 1'000'000));
        const int x = p.x(), y = p.y();
        const char kind = n % kStrokeLength == 0 ? 'P' : 'L';
        m_items.push_back(std::string(1, kind) + ',' + kColour + ':' + std::to_string(x) + ',' +
                          std::to_string(y) + "++");
    }
    return m_items[i];
}

// Returns a non-blocking descriptor connected to the loopback port, or -1 with error set. The
// connect is started without blocking and given kStepTimeoutNs to finish; SO_ERROR tells a refused
// connection from a completed one, and a poll that times out is reported as ETIMEDOUT.
int RelayDriver::connectTo(std::uint16_t port, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
        errno != EINPROGRESS) {
        error = std::string("connect: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    pollfd pfd{fd, POLLOUT, 0};
    int soError = 0;
    socklen_t len = sizeof soError;
    if (::poll(&pfd, 1, int(kStepTimeoutNs / kMs)) != 1 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
        error = "connect to port " + std::to_string(port) +
                " failed: " + std::strerror(soError ? soError : ETIMEDOUT);
        ::close(fd);
        return -1;
    }
    return fd;
}

// False on a socket error, abort or after kStepTimeoutNs. MSG_NOSIGNAL makes a send to a closed
// connection fail with an error instead of raising SIGPIPE.
bool RelayDriver::sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    const std::int64_t deadline = monotonicNs() + kStepTimeoutNs;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (m_abort || monotonicNs() > deadline)
            return false;
        // The host is not reading; keep the receivers moving meanwhile.
        pump(kMs);
    }
    return true;
}

// Bytes read after the mark in the same recv are dropped with seen. A poll that times out or a
// failed recv just goes round again, so only the deadline, abort or a closed connection end the
// wait early.
bool RelayDriver::readControlUntil(Peer& peer, const std::string& mark, std::string& error) {
    std::string seen;
    const std::int64_t deadline = monotonicNs() + kStepTimeoutNs;
    char buffer[4096];
    while (seen.find(mark) == std::string::npos) {
        const std::int64_t left = deadline - monotonicNs();
        if (left <= 0 || m_abort) {
            error = "no \"" + mark + "\" from the host; got \"" + seen + '"';
            return false;
        }
        pollfd pfd{peer.control, POLLIN, 0};
        if (::poll(&pfd, 1, int(std::max<std::int64_t>(1, left / kMs))) <= 0)
            continue;
        const ssize_t n = ::recv(peer.control, buffer, sizeof buffer, 0);
        if (n == 0) {
            error = "the host closed the control channel";
            return false;
        }
        if (n > 0)
            seen.append(buffer, std::size_t(n));
    }
    return true;
}

// Peers connect one after another, the sender first, each named peer<k>; the first failure returns
// with error set by the failing step, and peers connected so far stay open.
bool RelayDriver::connectAll(std::string& error) {
    for (std::size_t k = 0; k < m_peers.size(); ++k) {
        Peer& p = m_peers[k];
        p.control = connectTo(m_controlPort, error);
        if (p.control < 0 || !readControlUntil(p, "S:Connected++", error))
            return false;
        if (!sendAll(p.control, "N:peer" + std::to_string(k))) {
            error = "sending the user name failed";
            return false;
        }
        p.drawing = connectTo(m_drawPort, error);
        if (p.drawing < 0)
            return false;
    }
    return sync(error);
}

bool RelayDriver::sync(std::string& error) {
    // Shared by every sync() in the process, so each phase of each call gets its own marker: the
    // first call uses y = 1000 for phase one and 1001 for phase two.
    static int round = 0;
    m_mode = Mode::Sync;
    // Phase one repeats its marker until every receiver has one, which also
    // proves every drawing connection was accepted; phase two's single
    // marker then drains every stream up to a known point.
    for (int phase = 0; phase < 2; ++phase) {
        m_marker =
            std::string("P,") + kColour + ":1," + std::to_string(1000 + round++ % 20000) + "++";
        for (Peer& p : m_peers)
            p.intact = false; // "has seen the marker" while syncing
        const std::int64_t deadline = monotonicNs() + kStepTimeoutNs;
        std::int64_t nextSend = 0;
        bool sentOnce = false;
        for (;;) {
            const bool all = std::all_of(m_peers.begin() + 1, m_peers.end(),
                                         [](const Peer& p) { return p.intact; });
            if (all)
                break;
            const std::int64_t now = monotonicNs();
            if (now > deadline || m_abort) {
                error = "receivers did not get the sync marker";
                m_mode = Mode::Idle;
                return false;
            }
            // Phase one resends every 50 ms, since a copy sent before a receiver's drawing
            // connection was accepted never reaches it; phase two sends once, after every earlier
            // copy on each stream.
            if ((phase == 0 && now >= nextSend) || (phase == 1 && !sentOnce)) {
                if (!sendAll(m_peers[0].drawing, m_marker)) {
                    error = "the sender could not send";
                    m_mode = Mode::Idle;
                    return false;
                }
                sentOnce = true;
                nextSend = now + 50 * kMs;
            }
            pump(5 * kMs);
        }
    }
    // intact meant "saw the marker" during the sync, so it is reset here along with next and the
    // buffers, leaving every receiver ready for item 0.
    for (Peer& p : m_peers) {
        p.intact = true;
        p.next = 0;
        p.received.clear();
    }
    m_mode = Mode::Idle;
    return true;
}

// In Sync mode, drops everything up to the last copy of the current marker and any other whole
// packets. Otherwise takes whole packets off the front: in Measure mode each must equal the next
// item this peer expects and already sent, and its latency is arrival minus send time in
// microseconds, e.g. sent at 1,000,000 ns and read at 1,250,000 ns gives 250. Any other packet,
// including any while Idle or Chat, clears intact without advancing next.
void RelayDriver::takeApart(Peer& peer, std::int64_t arrivalNs) {
    if (m_mode == Mode::Sync) {
        const std::size_t at = peer.received.rfind(m_marker);
        if (at != std::string::npos) {
            peer.received.erase(0, at + m_marker.size());
            peer.intact = true;
        }
        // Keep an unfinished tail only: it may be the start of the marker.
        const std::size_t end = peer.received.rfind("++");
        if (end != std::string::npos)
            peer.received.erase(0, end + 2);
        return;
    }
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = peer.received.find("++", pos);
        if (end == std::string::npos)
            break;
        const std::string_view piece(peer.received.data() + pos, end + 2 - pos);
        pos = end + 2;
        if (m_mode != Mode::Measure || peer.next >= m_sent || piece != item(peer.next)) {
            peer.intact = false;
            continue;
        }
        if (m_latencies)
            m_latencies->push_back(double(arrivalNs - m_sentNs[peer.next]) / 1000.0);
        if (m_latencySent)
            m_latencySent->push_back(m_sentNs[peer.next]);
        ++peer.next;
        m_lastArrivalNs = arrivalNs;
    }
    peer.received.erase(0, pos);
}

// Builds the poll list from open sockets only, and a timeout of zero or less polls without
// waiting. Packets in one read share that read's time. A socket the host closed is closed here,
// set to -1 and its peer marked not intact.
std::int64_t RelayDriver::pump(std::int64_t timeoutNs) {
    std::vector<pollfd> fds;
    fds.reserve(m_peers.size() * 2);
    for (const Peer& p : m_peers) {
        if (p.control >= 0)
            fds.push_back({p.control, POLLIN, 0});
        if (p.drawing >= 0)
            fds.push_back({p.drawing, POLLIN, 0});
    }
    timespec wait{};
    wait.tv_sec = timeoutNs > 0 ? timeoutNs / 1'000'000'000 : 0;
    wait.tv_nsec = timeoutNs > 0 ? timeoutNs % 1'000'000'000 : 0;
    const int ready = ::ppoll(fds.data(), fds.size(), &wait, nullptr);
    std::int64_t now = monotonicNs();
    if (ready <= 0)
        return now;
    static thread_local char buffer[64 * 1024];
    for (const pollfd& f : fds) {
        if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        Peer* owner = nullptr;
        bool drawing = false;
        for (Peer& p : m_peers) {
            if (p.control == f.fd || p.drawing == f.fd) {
                owner = &p;
                drawing = p.drawing == f.fd;
                break;
            }
        }
        if (!owner)
            continue;
        for (;;) {
            const ssize_t n = ::recv(f.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                now = monotonicNs();
                // Control traffic (roster updates) is read only to keep the
                // host's sends flowing; the sender hears nothing of its own.
                if (drawing && owner != &m_peers[0]) {
                    owner->received.append(buffer, std::size_t(n));
                    takeApart(*owner, now);
                }
                if (!drawing && m_mode == Mode::Chat)
                    owner->controlArrivals.emplace_back(now, std::string(buffer, std::size_t(n)));
                // A read that filled the buffer may have left more waiting, so only a short read
                // ends the draining.
                if (std::size_t(n) < sizeof buffer)
                    break;
                continue;
            }
            if (n == 0) {
                // The host closed it: nothing more comes this way.
                ::close(f.fd);
                (drawing ? owner->drawing : owner->control) = -1;
                owner->intact = false;
            }
            break;
        }
    }
    return now;
}

// Item i is due at start + i × interval; e.g. at 2000 per second the interval is 500,000 ns and
// item 10 is due 5 ms after start. A loop that falls behind sends every overdue item at once. The
// run ends when every receiver has every item, once drain has passed after the last send when all
// are sent or a send failed, or on abort.
RelayDriver::Run RelayDriver::run(double rate, int items, std::chrono::milliseconds drain) {
    Run r;
    r.offeredRate = rate;
    r.items = items;
    r.receivers = int(m_peers.size()) - 1;
    r.latencyUs.reserve(std::size_t(items) * m_peers.size());
    // Generated before timing, so item() during the measurement only reads the cache.
    for (int i = 0; i < items; ++i)
        item(std::size_t(i));
    for (Peer& p : m_peers) {
        p.next = 0;
        p.intact = true;
        p.received.clear();
    }
    m_sentNs.assign(std::size_t(items), 0);
    m_sent = 0;
    // takeApart() writes latencies straight into this Run through these pointers until they are
    // cleared below, so later pumps never touch the returned Run.
    m_latencies = &r.latencyUs;
    m_latencySent = &r.latencySentNs;
    m_mode = Mode::Measure;

    const double cpuBefore = hostCpu();
    const std::int64_t interval = std::int64_t(1e9 / rate);
    const std::int64_t drainNs = std::int64_t(drain.count()) * kMs;
    const std::int64_t start = monotonicNs();
    std::int64_t lastSend = start;
    const auto allArrived = [&] {
        return std::all_of(m_peers.begin() + 1, m_peers.end(),
                           [&](const Peer& p) { return p.next >= std::size_t(items); });
    };
    bool sendFailed = false;
    while (!m_abort) {
        std::int64_t now = monotonicNs();
        while (!sendFailed && m_sent < std::size_t(items) &&
               now >= start + std::int64_t(m_sent) * interval) {
            m_sentNs[m_sent] = now;
            ++m_sent; // counted first: a fast host may answer within the call
            if (!sendAll(m_peers[0].drawing, m_items[m_sent - 1]))
                sendFailed = true;
            lastSend = now;
            now = monotonicNs();
        }
        if (m_sent == std::size_t(items) && allArrived())
            break;
        if ((m_sent == std::size_t(items) || sendFailed) && now > lastSend + drainNs)
            break;
        const std::int64_t wake = m_sent < std::size_t(items) && !sendFailed
                                      ? start + std::int64_t(m_sent) * interval
                                      : lastSend + drainNs;
        pump(std::max<std::int64_t>(0, wake - now));
    }
    r.hostCpuSeconds = hostCpu() - cpuBefore;
    m_mode = Mode::Idle;
    m_latencies = nullptr;
    m_latencySent = nullptr;

    r.deliveries = std::int64_t(r.latencyUs.size());
    r.complete = !sendFailed && m_sent == std::size_t(items) && allArrived();
    r.intact =
        std::all_of(m_peers.begin() + 1, m_peers.end(), [](const Peer& p) { return p.intact; });
    // m_sent items span m_sent - 1 intervals; e.g. 1000 items with the last sent 0.999 s after
    // start give 999 / 0.999 = 1000 per second. With one item, or all sent at once, the offered
    // rate stands.
    if (items > 1 && lastSend > start)
        r.sentRate = double(m_sent - 1) * 1e9 / double(lastSend - start);
    else
        r.sentRate = rate;
    r.seconds = double(std::max(m_lastArrivalNs, lastSend) - start) * 1e-9;
    return r;
}

// Builds a timed script, waits for the host to go quiet, plays the script from the authors'
// control channels while every receiver records its control arrivals with their times, then
// rebuilds each receiver's reads from those arrivals and checks them against what was sent.
RelayDriver::ChatRun RelayDriver::chat(int authors, double linesPerSecond, double seconds,
                                       std::chrono::milliseconds drain) {
    ChatRun r;
    r.receivers = int(m_peers.size()) - 1;
    r.authors = std::min(authors, r.receivers);
    r.linesPerSecond = linesPerSecond;
    // Who says what when: a line every 1/rate seconds per author, from a
    // random phase, each moved by up to a fifth of the period either way.
    struct Line {
        std::int64_t atNs;
        int author;
        int number;
        std::string packet;
    };
    std::vector<Line> script;
    std::mt19937 random(4711);
    // e.g. 2 lines per second give a period of 500 ms, a phase in [0, 500) ms and jitter within
    // ±100 ms. With jitter at most a fifth of the period, one author's lines stay at least three
    // fifths of a period apart, so sorting by time keeps each author's order.
    const std::int64_t period = std::int64_t(1e9 / linesPerSecond);
    std::uniform_int_distribution<std::int64_t> phase(0, period - 1);
    std::uniform_int_distribution<std::int64_t> jitter(-period / 5, period / 5);
    const int perAuthor = std::max(1, int(seconds * linesPerSecond));
    // Shared by all chat() calls in the process, so a late line from an earlier call cannot match
    // this call's sentAt.
    static int chatNumber = 0;
    const std::string tail = " of chat " + std::to_string(++chatNumber) + ", and a few words more";
    // Authors are receivers 1 to authors, so they read their own lines too; every receiver is
    // expected to get every line.
    for (int a = 1; a <= r.authors; ++a) {
        const std::int64_t start = phase(random);
        for (int n = 0; n < perAuthor; ++n)
            script.push_back({std::max<std::int64_t>(0, start + n * period + jitter(random)), a, n,
                              "C:peer" + std::to_string(a) + ": line " + std::to_string(n) + tail});
    }
    std::sort(script.begin(), script.end(),
              [](const Line& x, const Line& y) { return x.atNs < y.atNs; });
    r.lines = int(script.size());

    // What the host still has on its way (the roster of the last joins, paced
    // like chat) arrives first: wait for a quiet moment.
    m_mode = Mode::Chat;
    const std::int64_t quietNs = 300 * kMs;
    // Each round clears the arrivals and pumps for 300 ms; the first round in which no peer got
    // anything ends the wait, and after kStepTimeoutNs the script starts anyway.
    for (const std::int64_t until = monotonicNs() + kStepTimeoutNs; monotonicNs() < until;) {
        for (Peer& p : m_peers)
            p.controlArrivals.clear();
        const std::int64_t from = monotonicNs();
        while (monotonicNs() < from + quietNs)
            pump(5 * kMs);
        if (std::all_of(m_peers.begin(), m_peers.end(),
                        [](const Peer& p) { return p.controlArrivals.empty(); }))
            break;
    }
    for (Peer& p : m_peers)
        p.controlArrivals.clear();
    const std::int64_t start = monotonicNs();
    std::map<std::string, std::int64_t> sentAt;
    std::size_t next = 0;
    std::int64_t lastSend = start;
    const std::int64_t drainNs = std::int64_t(drain.count()) * kMs;
    // Counts bytes, not lines, against expectedBytes (every line for every receiver) to end early
    // once everything is in.
    const auto deliveredLines = [&] {
        std::size_t bytes = 0;
        for (std::size_t k = 1; k < m_peers.size(); ++k)
            for (const auto& arrival : m_peers[k].controlArrivals)
                bytes += arrival.second.size();
        return bytes;
    };
    std::size_t expectedBytes = 0;
    for (const Line& line : script)
        expectedBytes += line.packet.size() * std::size_t(r.receivers);
    while (!m_abort) {
        const std::int64_t now = monotonicNs();
        while (next < script.size() && now >= start + script[next].atNs) {
            const Line& line = script[next++];
            sentAt[line.packet] = monotonicNs();
            sendAll(m_peers[std::size_t(line.author)].control, line.packet);
            lastSend = monotonicNs();
        }
        if (next == script.size() &&
            (deliveredLines() >= expectedBytes || now > lastSend + drainNs))
            break;
        const std::int64_t wake =
            next < script.size() ? start + script[next].atNs : lastSend + drainNs;
        pump(std::clamp<std::int64_t>(wake - now, 0, kMs));
    }
    // Let a last pause pass, so the last reads are known to have ended.
    const std::int64_t idleNs = std::int64_t(wire::Framer::kIdleFlushMs) * kMs;
    for (const std::int64_t until = monotonicNs() + 2 * idleNs; monotonicNs() < until;)
        pump(kMs);
    m_mode = Mode::Idle;

    // Each receiver's arrivals joined into reads at every pause of the idle
    // time; every read must be exactly one line, and each author's lines
    // must come in order.
    r.complete = true;
    r.slowestRate = -1;
    for (std::size_t k = 1; k < m_peers.size(); ++k) {
        std::vector<std::pair<std::int64_t, std::string>> reads;
        std::int64_t last = 0;
        // Arrivals less than idleNs after the previous one join its read, stamped with the latest
        // time; e.g. with an idle time of 10 ms, arrivals at 0, 4 and 20 ms make two reads,
        // stamped 4 and 20 ms.
        for (const auto& [at, bytes] : m_peers[k].controlArrivals) {
            if (reads.empty() || at - last >= idleNs)
                reads.emplace_back(at, bytes);
            else {
                reads.back().first = at;
                reads.back().second += bytes;
            }
            last = at;
        }
        std::map<int, int> expected; // author -> next line number
        int got = 0;
        std::int64_t first = 0, lastLine = 0;
        for (const auto& [at, read] : reads) {
            // A read counts only if it equals a sent line exactly; only the first failure is kept
            // in problem, cut to 160 characters.
            const auto sent = sentAt.find(read);
            if (sent == sentAt.end()) {
                if (r.whole)
                    r.problem = "peer" + std::to_string(k) + " read \"" + read.substr(0, 160) + '"';
                r.whole = false;
                continue;
            }
            const int author = std::stoi(read.substr(6, read.find(':', 2) - 6));
            const int number = std::stoi(read.substr(read.find("line ") + 5));
            // expected[author] starts at 0, so the first line must be number 0; a skipped,
            // repeated or earlier line clears ordered.
            if (number != expected[author])
                r.ordered = false;
            expected[author] = number + 1;
            r.latencyUs.push_back(double(at - sent->second) / 1000.0);
            if (got++ == 0)
                first = sent->second;
            lastLine = at;
        }
        r.delivered += got;
        if (got != r.lines)
            r.complete = false;
        // From the send of this receiver's first line to the arrival of its last; e.g. 20 lines
        // over 10 s give 2 per second. A receiver with one line or none rates 0, and slowestRate
        // stays -1 only when there are no receivers.
        const double rate = lastLine > first ? double(got) * 1e9 / double(lastLine - first) : 0;
        if (r.slowestRate < 0 || rate < r.slowestRate)
            r.slowestRate = rate;
    }
    return r;
}

} // namespace kelvarn::bench
