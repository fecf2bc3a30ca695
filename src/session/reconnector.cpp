#include "session/reconnector.h"

#include <QTimer>

namespace kelvarn {

Reconnector::Reconnector(QObject* parent) : QObject(parent) {
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Reconnector::tick);
}

void Reconnector::setTimes(int retryMs, int giveUpMs) {
    m_retryMs = retryMs;
    m_giveUpMs = giveUpMs;
}

void Reconnector::start() {
    m_active = true;
    m_since.start();
    // The first try comes from the event loop, not from inside the handler
    // that saw the connection go.
    m_timer->start(0);
}

void Reconnector::stop() {
    m_active = false;
    m_timer->stop();
}

void Reconnector::tick() {
    if (!m_active)
        return;
    if (m_since.elapsed() >= m_giveUpMs) {
        stop();
        emit gaveUp();
        return;
    }
    m_timer->start(m_retryMs);
    emit attempt();
}

} // namespace kelvarn
