#pragma once

// The floor the relay is measured against: the least a Qt program can do to
// pass strokes on. A control listener that greets every peer the way a host
// does, so the same peers can join it, and a drawing listener that writes
// every read, as read, to every other drawing connection. No framing, no
// rendering, no roster.

#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

namespace kelvarn::bench {

class BareForwarder : public QObject {
    Q_OBJECT
  public:
    explicit BareForwarder(QObject* parent = nullptr);
    // Listens on loopback; false when a port cannot be had.
    bool start();
    quint16 controlPort() const { return m_control.serverPort(); }
    quint16 drawPort() const { return m_drawing.serverPort(); }

  private:
    void acceptControl();
    void acceptDrawing();

    QTcpServer m_control;
    QTcpServer m_drawing;
    std::vector<QTcpSocket*> m_draws;
};

} // namespace kelvarn::bench
