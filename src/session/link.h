#pragma once

#include "wire/messages.h"

namespace kelvarn {

// A participant's part in a session.
enum class Role { None, Host, Client };

// What a subsystem may ask of the session: its role, whether board items are
// drawn, and the sends, each named by whom it reaches. Subsystems hand typed
// messages; the session encodes them and chooses the connections.
// Implemented by Session; tests use a recording double.
class SessionLink {
  public:
    virtual ~SessionLink() = default;

    virtual Role role() const = 0;
    // True while the status reads "Host Ready" or "Connected": only then are
    // received board items drawn.
    virtual bool isLive() const = 0;

    // An item this participant drew, to every other board: a client's to its
    // host, which draws it and passes it on; the host's to every peer. Outside
    // a session it goes nowhere, but at the host and before hosting it is
    // kept for players who join later.
    virtual void sendItemToEveryone(const wire::BoardItem& item) = 0;
    // The host's own word to every peer: the lock, the zoom, a clear, the
    // map, the roster, chat lines. Anywhere else it goes nowhere.
    virtual void announceToPeers(const wire::Message& message) = 0;
    // A client's word to its host: its lock requests and chat lines.
    // Anywhere else it goes nowhere.
    virtual void tellHost(const wire::Message& message) = 0;
};

} // namespace kelvarn
