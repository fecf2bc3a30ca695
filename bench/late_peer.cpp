#include "late_peer.h"

#include "bench_support.h"

#include <cerrno>
#include <cstring>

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
} // namespace

LatePeer::LatePeer(const std::vector<std::string>& story) {
    for (const std::string& item : story)
        ++m_expected[item];
    m_total = story.size();
}

LatePeer::~LatePeer() {
    close();
}

void LatePeer::close() {
    for (int* fd : {&m_control, &m_drawing}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

int LatePeer::connectTo(std::uint16_t port, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        error = std::string("connect: ") + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

void LatePeer::takeApart(std::string& buffer, bool drawing, Result& r) {
    std::size_t pos = 0;
    for (;;) {
        if (!drawing) {
            // Besides the items, only the roster comes on the control channel
            // here ("U:" rows, no end mark): skipped up to the next item.
            std::size_t next = std::string::npos;
            for (const char* start : {"I,", "G,"})
                next = std::min(next, buffer.find(start, pos));
            if (next == std::string::npos)
                break;
            pos = next;
        }
        const std::size_t end = buffer.find("++", pos);
        if (end == std::string::npos)
            break;
        const std::string packet = buffer.substr(pos, end + 2 - pos);
        pos = end + 2;
        const char kind = packet[0];
        if (drawing && kind != 'P' && kind != 'L' && kind != 'E') {
            r.error = "not a stroke item on the drawing channel: " + packet;
            return;
        }
        const auto it = m_expected.find(packet);
        if (it != m_expected.end() && it->second > 0) {
            --it->second;
            ++r.items;
        } else if (kind == 'P') {
            ++r.anchors;
        }
    }
    buffer.erase(0, pos);
}

LatePeer::Result LatePeer::join(std::uint16_t controlPort, std::uint16_t drawPort, int timeoutMs) {
    Result r;
    const std::int64_t deadline = monotonicNs() + std::int64_t(timeoutMs) * kMs;
    m_control = connectTo(controlPort, r.error);
    if (m_control < 0)
        return r;
    std::string control, drawing;
    char buffer[64 * 1024];
    // The welcome, then the user name, then the drawing channel.
    while (control.find("S:Connected++") == std::string::npos) {
        pollfd p{m_control, POLLIN, 0};
        if (monotonicNs() > deadline) {
            r.error = "no welcome";
            return r;
        }
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::recv(m_control, buffer, sizeof buffer, 0);
            if (n <= 0) {
                r.error = "the host closed the control channel";
                return r;
            }
            control.append(buffer, std::size_t(n));
        }
    }
    const std::string name = "N:late";
    ::send(m_control, name.data(), name.size(), MSG_NOSIGNAL);
    control.erase(0, control.find("S:Connected++") + 13);
    r.startNs = monotonicNs();
    m_drawing = connectTo(drawPort, r.error);
    if (m_drawing < 0)
        return r;

    while (r.items < m_total && r.error.empty()) {
        const std::int64_t now = monotonicNs();
        if (now > deadline) {
            r.error = "only " + std::to_string(r.items) + " of " + std::to_string(m_total) +
                      " items came";
            return r;
        }
        pollfd fds[2] = {{m_control, POLLIN, 0}, {m_drawing, POLLIN, 0}};
        if (::poll(fds, 2, int(std::min<std::int64_t>(100, (deadline - now) / kMs + 1))) <= 0)
            continue;
        for (int k = 0; k < 2; ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[k].fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                r.error = "the host closed a channel";
                return r;
            }
            r.bytes += std::size_t(n);
            std::string& stream = k == 0 ? control : drawing;
            stream.append(buffer, std::size_t(n));
            takeApart(stream, k == 1, r);
        }
    }
    r.endNs = monotonicNs();
    r.seconds = double(r.endNs - r.startNs) * 1e-9;
    r.ok = r.error.empty();
    return r;
}

} // namespace kelvarn::bench
