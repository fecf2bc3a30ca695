#include "session/packets.h"

#include <QTest>

using namespace kelvarn;

class TstPackets : public QObject {
    Q_OBJECT
private slots:
    void placeholder() { QCOMPARE(packets::status(true), QByteArray("S:Connected++")); }
};

QTEST_GUILESS_MAIN(TstPackets)
#include "tst_packets.moc"
