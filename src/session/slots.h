#pragma once

#include "session/errors.h"
#include "session/outbox.h"
#include "wire/framer.h"
#include "wire/messages.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace kelvarn {

// One channel's array of socket slots. Slot 0 is this participant's own socket:
// the listener while hosting, the connection to the host while a client. Slots
// 1..n are the connections the host accepted, numbered in order of arrival.
// This class is the only owner of sockets; everything else speaks to a slot by
// its number, and every received byte comes out of here as a whole packet.
class SocketSlots : public QObject {
    Q_OBJECT
  public:
    // The socket states the protocol reasons about, with their classic numbers.
    enum State {
        Closed = 0,
        Listening = 2,
        Connecting = 6,
        Connected = 7,
        Closing = 8, // the remote end closed, this end has not yet
    };

    // Most bytes taken from one socket per turn of the event loop, so that a
    // flooding peer cannot starve the others.
    static constexpr qint64 kReadChunk = 16 * 1024;
    // Most bytes a socket holds back for the next reads; beyond that the
    // system's flow control makes a fast sender wait.
    static constexpr qint64 kReadBufferSize = 4 * kReadChunk;
    // How long a connection attempt may take before it counts as failed.
    static constexpr int kConnectTimeoutMs = 15000;
    // How long a closed connection may take to send what was written to it.
    static constexpr int kCloseGraceMs = 3000;
    // Idle time after which the system starts probing a silent peer, the time
    // between probes and how many go unanswered before the peer counts as gone.
    static constexpr int kKeepAliveIdleSeconds = 30;
    static constexpr int kKeepAliveIntervalSeconds = 5;
    static constexpr int kKeepAliveProbes = 4;
    // Most bytes written to a peer that it has not taken yet. A peer that stops
    // reading (stuck, or refusing to) would otherwise make this side keep
    // everything sent to it; past this it is let go as if it had dropped.
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;

    explicit SocketSlots(QString name, QObject* parent = nullptr);
    ~SocketSlots() override;

    // The highest slot number that exists (0 when there are no peer slots).
    int highest() const { return int(m_slots.size()) - 1; }
    State state(int slot) const;
    bool isConnected(int slot) const { return state(slot) == Connected; }

    // Slot 0 as a listener on any address. Returns nullopt on success.
    std::optional<ErrorInfo> listen(quint16 port);
    // Slot 0 connects to a host; the outcome arrives as connected() or connectFailed().
    void connectTo(const QString& host, quint16 port);

    // Accepts the oldest pending request into a new slot with the given number,
    // which must be higher than every existing slot. Returns false if nothing was pending.
    bool accept(int slot);
    // Takes the oldest pending request and closes it at once.
    void refuse();
    // Requests from this address are closed as they come, before they are
    // pending, until clearRefused().
    void refuseFrom(const QHostAddress& address);
    void clearRefused() { m_refused.clear(); }
    bool isRefused(const QHostAddress& address) const;

    // Sends one packet on a connected slot; other states are skipped silently.
    // Returns whether it was sent. Board items leave at the end of this turn
    // of the event loop, joined with the slot's other items of the turn; a
    // packet behind an unterminated one waits for the pace gap (see Outbox),
    // in order. A peer that has more than kMaxUnsentBytes waiting is
    // disconnected instead, and reported as dropped.
    bool send(int slot, const QByteArray& packet);
    // Sends one packet to every connected slot from `first` up but `except`
    // (-1: none); returns whether any slot was connected. An item is kept
    // once for the turn, however many slots it goes to: at the end of the
    // turn, or before anything else goes to a slot, each slot's outbox takes
    // its share of them as one run.
    bool sendToAll(const QByteArray& packet, int first, int except = -1);
    // The late rest of the unterminated packet `soFar` that was the last one
    // sent on the slot, so that the receiver joins the two; false when
    // something else went out after it (see Outbox::sendRest).
    bool sendRest(int slot, const QByteArray& soFar, const QByteArray& rest);
    // Bytes sent on the slot that have not been handed to its socket yet,
    // and those that the socket has not written yet.
    qint64 unsentBytes(int slot) const;
    // unsentBytes() and, where the system tells, the bytes written that the
    // receiver has not acknowledged yet: 0 once the receiver has everything.
    qint64 unacknowledgedBytes(int slot) const;
    // Closes a slot (0 included); the slot number stays in use.
    void close(int slot);
    // Destroys the highest peer slot, whatever its state.
    void destroyHighest();

    // Received bytes of a slot that have not come out as packets yet: what
    // waits in the socket and in the framer. Whatever a peer sends, this stays
    // below kReadBufferSize + Framer::kMaxBuffer.
    qint64 heldBytes(int slot) const;
    // Bytes read from the slot's socket since it was connected or accepted.
    qint64 receivedBytes(int slot) const;
    // How often the slot's framer threw away a packet that outgrew its cap.
    int discards(int slot) const;

    quint16 remotePort(int slot) const;
    QHostAddress peerAddress(int slot) const;
    // The machine's own IPv4 address as a local connection would use it.
    static QString localAddress();

  signals:
    // A connection request waits on the listening slot 0.
    void connectionRequest(int slot);
    // One whole packet arrived on a slot.
    void packetArrived(int slot, const QByteArray& packet);
    // An unterminated packet that came out earlier went on: `packet` is the
    // whole of it, of which the first `earlier` bytes came out before.
    void packetContinued(int slot, const QByteArray& packet, qsizetype earlier);
    // Everything sent on the slot has left, and the gap after an unterminated
    // packet is over.
    void drained(int slot);
    // Slot 0's connection attempt succeeded.
    void connected(int slot);
    // Slot 0's connection attempt failed (refused, unreachable, timed out).
    void connectFailed(int slot, const kelvarn::ErrorInfo& error);
    // An established connection ended without this side closing it; the slot
    // is now Closing.
    void dropped(int slot);

  private:
    // A packet on its way to the handlers; `earlier` as in packetContinued.
    struct Arrival {
        QByteArray packet;
        qsizetype earlier = 0;
    };
    struct Slot {
        QPointer<QTcpSocket> socket;
        QPointer<QTcpServer> server;
        QPointer<Outbox> outbox;
        wire::Framer framer;
        std::deque<Arrival> inbox;
        QTimer* idle = nullptr;
        bool delivering = false;
        bool readQueued = false;
        bool remoteClosed = false;
        bool dropPending = false; // dropped() waits until the inbox is delivered
        bool connecting = false;
        qsizetype sharedFrom = 0; // of m_shared, the bytes this slot has taken or may not have
        qint64 received = 0;
        QElapsedTimer lastArrival;
    };

    // Handlers let events run, so a socket, server or timer that is done with
    // may still be inside one of its own signals further up the stack. Such
    // objects are retired and deleted only once every handler of this class
    // has returned; a Busy marks a handler that is running.
    class Busy {
      public:
        explicit Busy(SocketSlots& owner) : m_owner(owner) { ++m_owner.m_busy; }
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

      private:
        SocketSlots& m_owner;
    };
    void retire(QObject* object);

    Slot& slotAt(int slot);
    void wire(int slot, QTcpSocket* socket);
    void releaseSocket(Slot& s);
    // Feeds one arrival to the slot's framer and queues what it completes.
    void take(Slot& s, const QByteArray& arrival);
    void readSome(int slot);
    void readLater(int slot, QTcpSocket* socket);
    void deliver(int slot);
    // Hands the slot's outbox the items of m_shared meant for it that it has
    // not taken yet.
    void takeShare(int slot, Outbox::When when);
    void endTurn();
    bool sendNow(int slot, const QByteArray& packet, Outbox::When when);

    QString m_name;
    std::vector<std::unique_ptr<Slot>> m_slots;

    // The items sent to several slots in this turn, each kept once. A run of
    // m_shared, up to `end`, goes to the slots from `first` up but `except`.
    struct SharedRun {
        qsizetype end;
        int first;
        int except;
    };
    QByteArray m_shared;
    std::vector<SharedRun> m_sharedRuns;
    bool m_turnEndQueued = false;
    QTimer* m_connectTimer = nullptr;
    std::vector<QHostAddress> m_refused;
    int m_busy = 0;
    std::vector<QPointer<QObject>> m_retired;
};

} // namespace kelvarn

Q_DECLARE_METATYPE(kelvarn::ErrorInfo)
