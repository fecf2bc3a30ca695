#pragma once

#include <QElapsedTimer>
#include <QObject>

class QTimer;

namespace kelvarn {

// The rhythm of a client that lost its host without being told: a try at
// once, then one every kRetryMs, until kGiveUpMs have passed. What a try
// does is the session's business.
class Reconnector : public QObject {
    Q_OBJECT
  public:
    static constexpr int kRetryMs = 2000;
    static constexpr int kGiveUpMs = 60'000;

    explicit Reconnector(QObject* parent = nullptr);

    // Tests do not wait a minute.
    void setTimes(int retryMs, int giveUpMs);

    void start();
    void stop();
    bool isActive() const { return m_active; }

  signals:
    // Time for the next try.
    void attempt();
    // kGiveUpMs have passed without success.
    void gaveUp();

  private:
    void tick();

    QTimer* m_timer = nullptr;
    QElapsedTimer m_since;
    int m_retryMs = kRetryMs;
    int m_giveUpMs = kGiveUpMs;
    bool m_active = false;
};

} // namespace kelvarn
