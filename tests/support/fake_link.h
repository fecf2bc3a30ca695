#pragma once

#include "session/link.h"

#include <QByteArrayList>
#include <QString>

namespace kelvarn::test {

// A SessionLink that records what each send loop was asked to send.
class FakeLink final : public SessionLink {
  public:
    Role sessionRole = Role::None;
    bool live = false;
    QByteArrayList toAllPeers; // SendToAllPeers
    QByteArrayList toPeers;    // sendToPeers (host announcements, 1..n)
    QByteArrayList toAllControl;

    Role role() const override { return sessionRole; }
    bool isLive() const override { return live; }
    void SendToAllPeers(const QByteArray& p) override { toAllPeers << p; }
    void sendToPeers(const QByteArray& p) override { toPeers << p; }
    void sendToAllControl(const QByteArray& p) override { toAllControl << p; }
    void clear() {
        toAllPeers.clear();
        toPeers.clear();
        toAllControl.clear();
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
