#pragma once

#include "net/connection.h"
#include "net/errors.h"
#include "net/outbox.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QTcpServer;
class QTimer;

namespace kelvarn::net {

// One channel's array of numbered connections (the slots `tcp1` and
// `tcpDraw`). Slot 0 is this participant's own socket: the listener while
// hosting, the connection to the host while a client. Slots 1..n are the
// connections the host accepted, numbered in order of arrival and not reused.
// This class and its connections are the only owners of sockets; everything
// else speaks to a slot by its number, and every received byte comes out of
// here as a whole packet.
class Channel : public QObject {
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

    // How long a connection attempt may take before it counts as failed.
    static constexpr int kConnectTimeoutMs = 15000;
    // How long a closed connection may take to send what was written to it.
    static constexpr int kCloseGraceMs = 3000;
    // Most bytes written to a peer that it has not taken yet. A peer that stops
    // reading (stuck, or refusing to) would otherwise make this side keep
    // everything sent to it; past this it is let go as if it had dropped.
    static constexpr qint64 kMaxUnsentBytes = 1024 * 1024;
    // A broadcast buffer that some outbox still holds is left to it, and a
    // new one begun, once it is this large.
    static constexpr qsizetype kSharedBufferBytes = 256 * 1024;

    explicit Channel(QString name, QObject* parent = nullptr);
    ~Channel() override;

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

    // Sends one packet on a connected slot through its outbox; other states
    // are skipped silently. Returns whether it was sent. A peer that has more
    // than kMaxUnsentBytes waiting is disconnected instead, and reported as
    // dropped.
    bool send(int slot, const QByteArray& packet,
              std::optional<Outbox::After> after = std::nullopt);
    // Sends one packet to every connected slot from `first` up but `except`
    // (-1: none); returns whether any slot was connected. Items are kept once
    // for all the slots they go to.
    bool sendToAll(const QByteArray& packet, int first, int except = -1);
    // The last word to a slot: what waits for it is dropped, the packet goes
    // as soon as the pause after what went last allows, and the slot closes.
    void sendLast(int slot, const QByteArray& packet);
    // Nothing more goes to the slot after the packet sent last until the
    // receiver has it and `pauseMs` have passed.
    void pauseAfterLast(int slot, int pauseMs);
    // Chat lines to the slot wait while held; released, they may still wait
    // for `after`.
    void holdChat(int slot, bool hold, std::optional<Outbox::After> after = std::nullopt);
    // Everything sent to the slot from now on waits for `after` as well.
    void queueAfter(int slot, const Outbox::After& after);
    // The slot's items follow what leads on `leader`'s slot `leaderSlot`
    // (the same peer's other connection).
    void follow(int slot, const Channel& leader, int leaderSlot);
    // The slot's outbox, or null.
    const Outbox* outbox(int slot) const;
    // A packet without end mark that waits for the idle rule on the slot
    // comes out now.
    void deliverPending(int slot);
    // The kind letter of such a packet on the slot, 0 for none.
    char pendingLetter(int slot) const;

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
    // below Connection::kReadBufferSize + Framer::kMaxBuffer.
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
    // Everything sent on the slot has left, and no pause is running.
    void drained(int slot);
    // Slot 0's connection attempt succeeded.
    void connected(int slot);
    // Slot 0's connection attempt failed (refused, unreachable, timed out).
    void connectFailed(int slot, const kelvarn::ErrorInfo& error);
    // An established connection ended without this side closing it; the slot
    // is now Closing.
    void dropped(int slot);

  private:
    struct Slot {
        QPointer<Connection> connection;
        QPointer<QTcpServer> server;
        bool connecting = false;
        // What the last connection of the slot took in, kept after it went.
        qint64 received = 0;
        int discards = 0;
    };

    // Handlers let events run, so a connection, server or socket that is done
    // with may still be inside one of its own signals further up the stack.
    // Such objects are retired and deleted only once every handler of this
    // class has returned; a Busy marks a handler that is running.
    class Busy {
      public:
        explicit Busy(Channel& owner) : m_owner(owner) { ++m_owner.m_busy; }
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

      private:
        Channel& m_owner;
    };
    void retire(QObject* object);

    Slot& slotAt(int slot);
    const Slot* slotIf(int slot) const;
    QTcpSocket* socketOf(int slot) const;
    Outbox* outboxOf(int slot) const;
    void wire(int slot, Connection* connection);
    void release(Slot& s);

    QString m_name;
    std::vector<std::unique_ptr<Slot>> m_slots;
    // The items sent to several slots, each kept once; outboxes hold
    // stretches of it. The run sent last to slots from m_runFirst up but
    // m_runExcept grows while it is open and no slot came or went.
    SharedBytes m_shared;
    SharedRunPtr m_run;
    int m_runFirst = 0;
    int m_runExcept = -1;
    bool m_runReached = false;
    qsizetype m_runStart = 0;
    quint64 m_slotsChanged = 0; // counts every change of which slots are connected
    quint64 m_runSlots = 0;
    QTimer* m_connectTimer = nullptr;
    std::vector<QHostAddress> m_refused;
    int m_busy = 0;
    std::vector<QPointer<QObject>> m_retired;
};

} // namespace kelvarn::net

Q_DECLARE_METATYPE(kelvarn::ErrorInfo)
