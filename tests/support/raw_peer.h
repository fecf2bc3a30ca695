#pragma once

// A raw peer of the classic protocol on both channels: it sends exact bytes
// and keeps what arrives on either connection, each read numbered across
// both, with its time. It joins a host as a client does (the control
// connection first, the welcome, then the drawing connection), or stands
// where a host stands for a client under test. Each connection reads like a
// peer of the classic protocol through its classicView().
//
// What a test needs of a peer beyond that (a flooder, one that stops
// reading, a tiny receive buffer, one that acts on what it reads) is built
// on this one, not written again.

#include "wire_peer.h"

#include "net/channel.h"

namespace kelvarn::test {

class RawPeer {
  public:
    RawPeer() = default;
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

  private:
    ArrivalClock m_clock; // before the connections, which share it

  public:
    WirePeer control{&m_clock};
    WirePeer drawing{&m_clock};

    // As a client joins: the control connection and its welcome, then the
    // user name when one is given, then the drawing connection. False when
    // a step does not happen within `timeoutMs`.
    bool join(quint16 controlPort, quint16 drawPort, const QByteArray& name = {},
              int timeoutMs = 5000);
    // The first step alone: the control connection and its welcome.
    bool joinControl(quint16 controlPort, int timeoutMs = 5000);
    // Stands where a host stands: takes a client's connections on both ports.
    bool listen(quint16 controlPort, quint16 drawPort);

    // Sends a packet on the connection its kind travels on.
    void send(const QByteArray& packet);
    // The number of the read that brought the end of `packet`, which ends at
    // `end` in the bytes its channel received; -1 when they have not come
    // that far.
    int arrivalOf(const QByteArray& packet, qsizetype end) const;
};

// The host's slot on `channel` for the connection made from `peerPort`; 0
// when it has none.
int slotOf(const net::Channel& channel, quint16 peerPort);
inline int slotOf(const net::Channel& channel, const WirePeer& peer) {
    return slotOf(channel, peer.socket.localPort());
}

} // namespace kelvarn::test
