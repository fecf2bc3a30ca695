#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace kelvarn {

// A client that comes back after a drop hears the host's last chat lines
// again, as every newcomer does, and has most of them in its log already.
// This tells which of the arriving lines are repeats: the arriving lines
// repeat a stretch of the log that runs to its end, starting anywhere in the
// last lines the host keeps. While more than one start is possible the lines
// are held; the longest stretch that matched to the end wins, so a log ending
// "go", "go" is not fooled by a single "go".
class RepeatedHistory {
  public:
    // Watches for a repeat of the last `window` lines of `log`.
    void begin(const QStringList& log, int window);
    bool active() const { return m_active; }
    // Takes an arriving line; returns the lines now known to be new, in
    // order (none while it is still undecided).
    QStringList take(const QString& line);
    // No more repeats are coming: the held lines that were no repeat.
    QStringList settle();

  private:
    QStringList m_tail;
    QStringList m_held;
    std::vector<int> m_starts; // starts in m_tail still matching
    int m_matched = -1;        // the earliest start that matched to the end
    bool m_active = false;
};

} // namespace kelvarn
