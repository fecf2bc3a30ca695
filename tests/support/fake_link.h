#pragma once

#include "session/link.h"

#include <QByteArrayList>
#include <QString>

namespace kelvarn::test {

// A SessionLink that records, as wire bytes, what each send was asked to
// send, where the session would send it: announcements only at a host, words
// to the host only at a client.
class FakeLink final : public SessionLink {
  public:
    Role sessionRole = Role::None;
    bool live = false;
    QByteArrayList items;     // sendItemToEveryone
    QByteArrayList announced; // announceToPeers, at a host
    QByteArrayList toHost;    // tellHost, at a client

    Role role() const override { return sessionRole; }
    bool isLive() const override { return live; }
    void sendItemToEveryone(const wire::BoardItem& item) override { items << wire::encode(item); }
    void announceToPeers(const wire::Message& m) override {
        if (sessionRole == Role::Host)
            announced << wire::encode(m);
    }
    void tellHost(const wire::Message& m) override {
        if (sessionRole == Role::Client)
            toHost << wire::encode(m);
    }
    void clear() {
        items.clear();
        announced.clear();
        toHost.clear();
    }
};

// The role a table row names: "Host", "Client", or anything else for none.
inline Role roleNamed(const QString& name) {
    if (name == QLatin1String("Host"))
        return Role::Host;
    if (name == QLatin1String("Client"))
        return Role::Client;
    return Role::None;
}

} // namespace kelvarn::test
