#pragma once

#include <QByteArray>

namespace kelvarn {

// A participant's part in a session.
enum class Role { None, Host, Client };

// What a subsystem may ask of the session: its role, whether board items are
// rendered, and the send loops. Implemented by Session; tests use a recording
// double. Subsystems never touch sockets.
class SessionLink {
  public:
    virtual ~SessionLink() = default;

    virtual Role role() const = 0;
    // True while the status reads "Host Ready" or "Connected": only then are
    // received board items rendered.
    virtual bool isLive() const = 0;

    // A board item to every connected slot 0..n: the drawing channel for kinds
    // P, L and E, the control channel otherwise. At a client that is the host;
    // at the host, every peer.
    virtual void SendToAllPeers(const QByteArray& packet) = 0;
    // The host's own announcements: every connected control slot 1..n.
    virtual void sendToPeers(const QByteArray& packet) = 0;
    // Every connected control slot 0..n (reaches the host from a client and
    // every peer from the host).
    virtual void sendToAllControl(const QByteArray& packet) = 0;
};

} // namespace kelvarn
