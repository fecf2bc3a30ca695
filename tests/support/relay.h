#pragma once

// A TCP relay on loopback between a player and the host, standing in for the
// network between them. While held it keeps what either side sends and lets
// it through on release, in order, the way a slow link delivers late: the
// test decides which of two messages in flight arrives first. Cut, it ends
// every connection as a failing network does, and lets new ones through.
//
// It runs in a thread of its own, so it passes data on at once while the test
// waits for an outside tool or for its own event loop.

#include <QString>
#include <QThread>
#include <QtGlobal>

namespace kelvarn::test {

class RelayWorker;

class Relay {
  public:
    Relay();
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    // Listens on a free loopback port and connects everyone who comes there
    // on to targetPort on loopback. False with error() set when it cannot.
    bool start(quint16 targetPort);
    quint16 port() const { return m_port; }
    // Connections relayed so far.
    int connections() const;

    // Everything takes this long to pass, in each direction: half of a
    // round trip. What is sent close together arrives close together.
    void setDelay(int ms);

    // From the moment hold() returns, nothing passes in either direction
    // until release() lets through, in order, all that was kept.
    void hold();
    void release();

    // The network fails: every connection through the relay ends at once on
    // both sides, with whatever was kept. New connections pass as before.
    void cut();

    // Waits until nothing has passed for quietMs; false after timeoutMs.
    bool waitUntilQuiet(int quietMs, int timeoutMs);

    QString error() const { return m_error; }

  private:
    QThread m_thread;
    RelayWorker* m_worker = nullptr;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace kelvarn::test
