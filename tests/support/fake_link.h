#pragma once

#include "session/link.h"

#include <QByteArrayList>

namespace kelvarn::test {

// A SessionLink that records what each send loop was asked to send.
class FakeLink final : public SessionLink {
public:
    QString sessionRole;
    bool live = false;
    QByteArrayList toAllPeers; // SendToAllPeers
    QByteArrayList toPeers;    // sendToPeers (host announcements, 1..n)
    QByteArrayList toAllControl;

    QString role() const override { return sessionRole; }
    bool isLive() const override { return live; }
    void SendToAllPeers(const QByteArray& p) override { toAllPeers << p; }
    void sendToPeers(const QByteArray& p) override { toPeers << p; }
    void sendToAllControl(const QByteArray& p) override { toAllControl << p; }
    void clear() { toAllPeers.clear(); toPeers.clear(); toAllControl.clear(); }
};

} // namespace kelvarn::test
