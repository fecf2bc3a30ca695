/*
 * Joins a host as a client that arrives late and checks the replay it gets. join() takes the steps
 * in order (control connection, welcome, user name, drawing connection, replay), and every wait
 * re-enters one QEventLoop that a read, a closed channel or the shared deadline quits. Each read
 * is appended to its channel's stream and handed to takeApart(), which uses up the per-packet
 * counts the constructor built.
 */
#include "late_peer.h"

#include "bench_support.h"
#include "raw_peer.h"

#include <QEventLoop>
#include <QTimer>

namespace kelvarn::bench {

// A packet that appears twice in the story is expected twice; m_total counts duplicates too.
LatePeer::LatePeer(const std::vector<std::string>& story) {
    for (const std::string& item : story)
        ++m_expected[item];
    m_total = story.size();
}

void LatePeer::takeApart(std::string& buffer, bool drawing, Result& r) {
    std::size_t pos = 0;
    for (;;) {
        if (!drawing) {
            // Besides the items, only the roster comes on the control channel
            // here ("U:" rows, no end mark): skipped up to the next item.
            std::size_t next = std::string::npos;
            // Jumps to whichever item prefix comes first; e.g. in "U:a++I,x" it lands on "I," at
            // 5, and with no "++" after it the final erase keeps "I,x" for the next read.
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
        // Once an item's count is used up, a further copy is not counted as an item; a 'P' copy
        // then counts as an anchor.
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
    test::RawPeer peer;
    // Every wait below is this loop, quit by a read that ends it, by a
    // connection the host closes or by the deadline.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // One deadline for both waits: the welcome and the replay together get timeoutMs, and once it
    // fires isActive() is false and the while loops below stop.
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    bool welcomed = false;
    for (QTcpSocket* s : {&peer.control.socket, &peer.drawing.socket})
        QObject::connect(s, &QAbstractSocket::disconnected, &loop, [&, s] {
            if (r.error.empty())
                r.error = s == &peer.control.socket && !welcomed
                              ? "the host closed the control channel"
                              : "the host closed a channel";
            loop.quit();
        });

    // Connections made at once, as a client's are, without waiting for the
    // event loop.
    if (!peer.control.connectNow(controlPort)) {
        r.error = "cannot connect to the control port " + std::to_string(controlPort);
        return r;
    }
    peer.control.socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    peer.control.onRead = [&](const QByteArray&) {
        if (peer.control.received.contains("S:Connected++")) {
            welcomed = true;
            loop.quit();
        }
    };
    while (!welcomed && r.error.empty() && deadline.isActive())
        loop.exec();
    if (!welcomed) {
        if (r.error.empty())
            r.error = "no welcome";
        return r;
    }

    // The welcome, then the user name, then the drawing channel.
    const QByteArray& welcome = peer.control.received;
    // 13 is the length of "S:Connected++"; anything after the welcome goes into the control stream
    // and is taken apart with the next control read.
    std::string control = welcome.mid(welcome.indexOf("S:Connected++") + 13).toStdString();
    std::string drawing;
    const auto take = [&](std::string& stream, bool isDrawing, const QByteArray& bytes) {
        r.bytes += std::size_t(bytes.size());
        stream.append(bytes.constData(), std::size_t(bytes.size()));
        takeApart(stream, isDrawing, r);
        if (r.items >= m_total || !r.error.empty()) {
            r.endNs = monotonicNs();
            loop.quit();
        }
    };
    peer.control.onRead = [&](const QByteArray& bytes) { take(control, false, bytes); };
    peer.drawing.onRead = [&](const QByteArray& bytes) { take(drawing, true, bytes); };
    peer.control.send("N:late");
    // Taken before the drawing connection is made, so seconds includes setting it up.
    r.startNs = monotonicNs();
    if (!peer.drawing.connectNow(drawPort)) {
        r.error = "cannot connect to the drawing port " + std::to_string(drawPort);
        return r;
    }
    peer.drawing.socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    while (r.items < m_total && r.error.empty() && deadline.isActive())
        loop.exec();
    if (r.items < m_total && r.error.empty())
        r.error =
            "only " + std::to_string(r.items) + " of " + std::to_string(m_total) + " items came";
    if (!r.error.empty())
        return r;
    r.seconds = double(r.endNs - r.startNs) * 1e-9;
    r.ok = true;
    return r;
}

} // namespace kelvarn::bench
