#pragma once

#include <QByteArray>
#include <deque>
#include <vector>

namespace kelvarn {

// The last chat lines of a session, as the host passed them on: "C:" packets
// exactly as they went to the peers.
class ChatHistory {
  public:
    static constexpr std::size_t kMaxLines = 100;
    // Each line waits for its pause in the newcomer's outbox; the bound
    // keeps that queue far below the outbox's own limit.
    static constexpr qsizetype kMaxBytes = 64 * 1024;

    // A line passed on; `from` is the control slot it came from (0: the host).
    void add(const QByteArray& packet, int from);
    // The late rest of the line last passed on from `from`; without such a
    // line it is a line of its own.
    void extend(int from, const QByteArray& rest);
    void clear();
    std::vector<QByteArray> lines() const;
    qsizetype bytes() const { return m_bytes; }

  private:
    void trim();
    struct Line {
        QByteArray packet;
        int from = 0;
    };
    std::deque<Line> m_lines;
    qsizetype m_bytes = 0;
};

} // namespace kelvarn
