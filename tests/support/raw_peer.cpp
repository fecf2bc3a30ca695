/*
 * Joins, listens and sends for RawPeer by delegating to its two WirePeer connections, choosing
 * between them by the packet's first byte. join runs its steps in order and stops at the first one
 * that fails, so the drawing connection is attempted only after the welcome arrived.
 */
#include "raw_peer.h"

#include "wire/kinds.h"

namespace kelvarn::test {

bool RawPeer::joinControl(quint16 controlPort, int timeoutMs) {
    return control.connectTo(controlPort, timeoutMs) && control.waitFor("S:Connected++", timeoutMs);
}

bool RawPeer::join(quint16 controlPort, quint16 drawPort, const QByteArray& name, int timeoutMs) {
    if (!joinControl(controlPort, timeoutMs))
        return false;
    // An empty name skips the "N:" packet.
    if (!name.isEmpty())
        control.send("N:" + name);
    return drawing.connectTo(drawPort, timeoutMs);
}

bool RawPeer::listen(quint16 controlPort, quint16 drawPort) {
    return control.listen(controlPort) && drawing.listen(drawPort);
}

void RawPeer::send(const QByteArray& packet) {
    (wire::isDrawingKind(packet[0]) ? drawing : control).send(packet);
}

int RawPeer::arrivalOf(const QByteArray& packet, qsizetype end) const {
    return (wire::isDrawingKind(packet[0]) ? drawing : control).arrivalAt(end);
}

int slotOf(const net::Channel& channel, quint16 peerPort) {
    // Slots are scanned from 1 up to the highest; 0 means none matched.
    for (int i = 1; i <= channel.highest(); ++i)
        if (channel.remotePort(i) == peerPort)
            return i;
    return 0;
}

} // namespace kelvarn::test
