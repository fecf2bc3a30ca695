/*
 * Tells repeated chat lines from new ones: begin keeps the log's last lines and opens a start at
 * each, take holds arriving lines while dropping starts that disagree, and settle releases the
 * held lines past the longest matched stretch, then switches off.
 */
#include "chat/repeated_history.h"

#include <algorithm>

namespace kelvarn {

void RepeatedHistory::begin(const QStringList& log, int window) {
    m_tail = log.mid(std::max<qsizetype>(0, log.size() - window));
    m_held.clear();
    m_starts.clear();
    for (int s = 0; s < m_tail.size(); ++s)
        m_starts.push_back(s);
    m_matched = -1;
    m_active = !m_tail.isEmpty();
}

QStringList RepeatedHistory::take(const QString& line) {
    if (!m_active)
        return {line};
    const auto k = m_held.size();
    m_held.append(line);
    std::vector<int> still;
    for (int s : m_starts) {
        if (m_tail[s + k] != line)
            continue;
        if (s + k + 1 == m_tail.size())
            m_matched = m_matched < 0 ? s : std::min(m_matched, s);
        else
            still.push_back(s);
    }
    m_starts = std::move(still);
    // Later starts end sooner: once none is left, every longer stretch has
    // failed and the decision is made.
    if (m_starts.empty())
        return settle();
    return {};
}

QStringList RepeatedHistory::settle() {
    // A tail of "a", "go", "go" with arrivals "go", "go" matches at start 1, so both held lines
    // are repeats and none is fresh.
    const qsizetype repeats = m_matched < 0 ? 0 : m_tail.size() - m_matched;
    QStringList fresh = m_held.mid(repeats);
    m_tail.clear();
    m_held.clear();
    m_starts.clear();
    m_matched = -1;
    m_active = false;
    return fresh;
}

} // namespace kelvarn
