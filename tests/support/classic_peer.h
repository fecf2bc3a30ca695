#pragma once

// How a peer of the classic protocol sees what the host sends it: the host's
// writes (each what a peer that reads as soon as anything arrives gets as one
// read), and a reader that acts on each read by its first letter.

#include "net/channel.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QTcpSocket>

namespace kelvarn::test {

// The host's writes to one peer, each the bytes it handed to the system at
// once: what a peer that reads as soon as anything arrives gets as one read.
struct WriteLog {
    QList<qint64> sizes;
    QList<qint64> times; // when each write was made, in ms

    void watch(net::Channel& channel, quint16 peerPort) {
        m_clock.start();
        for (QTcpSocket* socket : channel.findChildren<QTcpSocket*>())
            if (socket->peerPort() == peerPort)
                QObject::connect(socket, &QIODevice::bytesWritten, [this](qint64 n) {
                    sizes << n;
                    times << m_clock.elapsed();
                });
    }
    // The received bytes cut where the writes ended.
    QByteArrayList reads(const QByteArray& received) const {
        QByteArrayList out;
        qint64 at = 0;
        for (qint64 n : sizes) {
            out << received.mid(at, n);
            at += n;
        }
        if (at < received.size())
            out << received.mid(at);
        return out;
    }

  private:
    QElapsedTimer m_clock;
};

// A peer that knows nothing but the classic protocol: it routes a whole read
// by its first letter. Only a read of board items is taken apart at "++", and
// only items of that read's own channel come out of it; any other read is
// one packet, acted on whole. What such a peer would drop or misread is
// collected in `lost`.
struct ClassicPeer {
    QByteArrayList items;
    QByteArrayList others;
    QByteArrayList lost;

    void take(const QByteArray& read) {
        static const QByteArray drawingItems = "PLE", controlItems = "IG";
        const QByteArray& kinds = drawingItems.contains(read[0])   ? drawingItems
                                  : controlItems.contains(read[0]) ? controlItems
                                                                   : QByteArray();
        if (kinds.isEmpty()) {
            // Acted on as one packet: a terminated kind ends at its first "++".
            if (read.endsWith("++") && read.indexOf("++") != read.size() - 2)
                lost << read;
            else
                others << read;
            return;
        }
        qsizetype at = 0;
        for (qsizetype end = read.indexOf("++"); end >= 0; end = read.indexOf("++", at)) {
            const QByteArray piece = read.mid(at, end + 2 - at);
            at = end + 2;
            (kinds.contains(piece[0]) ? items : lost) << piece;
        }
        if (at < read.size())
            lost << read.mid(at);
    }
};

} // namespace kelvarn::test
