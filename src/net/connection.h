#pragma once

#include "net/outbox.h"
#include "wire/framer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <deque>

class QTcpSocket;
class QTimer;

namespace kelvarn::net {

// One socket with its framer, its keep-alive and its outbox: bytes in come
// out as whole packets, in order; packets out go through the outbox.
//
// Reads are bounded per turn of the event loop, so that a flooding peer
// cannot starve the others, and what one read left is read on a later turn.
// Handlers of its packets may let events run and so come back here for the
// same connection; packets still come out in order, each once.
class Connection : public QObject {
    Q_OBJECT
  public:
    // Most bytes taken from the socket per turn of the event loop.
    static constexpr qint64 kReadChunk = 16 * 1024;
    // Most bytes the socket holds back for the next reads; beyond that the
    // system's flow control makes a fast sender wait.
    static constexpr qint64 kReadBufferSize = 4 * kReadChunk;
    // Idle time after which the system starts probing a silent peer, the time
    // between probes and how many go unanswered before the peer counts as gone.
    static constexpr int kKeepAliveIdleSeconds = 30;
    static constexpr int kKeepAliveIntervalSeconds = 5;
    static constexpr int kKeepAliveProbes = 4;

    // Takes the socket, connected or connecting. `accepted`: it came from a
    // listener and may hold data that arrived before it was taken.
    Connection(QTcpSocket* socket, bool accepted, QObject* parent);

    QTcpSocket* socket() const;
    Outbox* outbox() const { return m_outbox; }
    // The remote end closed; its last words have been or are being handed on.
    bool remoteClosed() const { return m_remoteClosed; }

    // A packet without end mark that has arrived whole but waits for the
    // idle rule comes out now: what arrived on another connection after it
    // needs what it says first.
    void deliverPending();
    // The kind letter of a packet without end mark that waits, 0 for none.
    char pendingLetter() const { return m_framer.pendingLetter(); }

    // Received bytes that have not come out as packets yet: what waits in
    // the socket and in the framer.
    qint64 heldBytes() const;
    qint64 receivedBytes() const { return m_received; }
    int discards() const { return m_framer.discards(); }

    // The socket is connected: keep-alive on, small writes not held back.
    void configureConnected();
    // Forgets the socket: nothing more comes out of here.
    QTcpSocket* release();

  signals:
    void packetArrived(const QByteArray& packet);
    // An unterminated packet that came out earlier went on: `packet` is the
    // whole of it, of which the first `earlier` bytes came out before.
    void packetContinued(const QByteArray& packet, qsizetype earlier);
    // The remote end closed; everything it sent before has come out.
    void dropped();

  private:
    struct Arrival {
        QByteArray packet;
        qsizetype earlier = 0;
    };
    void take(const QByteArray& arrival);
    void readSome();
    void readLater();
    void deliver();
    void remoteClose();

    QPointer<QTcpSocket> m_socket;
    QPointer<Outbox> m_outbox;
    wire::Framer m_framer;
    std::deque<Arrival> m_inbox;
    QTimer* m_idle = nullptr;
    QElapsedTimer m_lastArrival;
    qint64 m_received = 0;
    bool m_delivering = false;
    bool m_readQueued = false;
    bool m_remoteClosed = false;
    bool m_dropPending = false; // dropped() waits until the inbox is delivered
    bool m_established = false; // connected once: only then does an end count as a drop
};

} // namespace kelvarn::net
