/*
 * Tests how the shell finds and shows its own address: splitting a lookup reply into lines, a full
 * HTTP exchange against a loopback server, and the choice logic with requests the test answers
 * itself. Responder is a minimal HTTP server that QtPlatform really connects to. HeldPlatform only
 * queues each request with its callback, so a test decides when and in what order replies arrive.
 * The lookup server comes from the KELVARN_LOOKUP_URL environment variable or from
 * setLookupServer. Tests that read the variable unset it when they are done, so later tests see no
 * server.
 */
#include "common/platform.h"
#include "net/channel.h"
#include "scripted_prompts.h"
#include "shell/address_discovery.h"
#include "shell/frmKelvarn.h"
#include "shell/main_controls.h"
#include "widgets/widgets.h"

#include <QComboBox>
#include <QLineEdit>

#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace kelvarn;

namespace {

// A fixed answer for setLocalAddressSource, so the expected local text does not depend on the
// machine's network interfaces.
const QString kLocal = QStringLiteral("192.0.2.5");

// A one-page web server on the loopback: answers every GET with one body.
class Responder final : public QObject {
  public:
    // The body and status sent for every request; any status other than 200 goes out with the
    // reason "Not Found".
    QByteArray body;
    int status = 200;
    // The first line of each request served, in arrival order, e.g. "GET /Kelvarn/ipstatus.asp
    // HTTP/1.1".
    QByteArrayList requestLines;

    Responder() {
        // Port 0 lets the system pick a free port; url() reads it back. On failure QVERIFY returns
        // from the constructor before the connection handler is attached.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // Parenting each socket to the responder ties its lifetime to the responder's.
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void stop() { m_server.close(); }

  private:
    void serve(QTcpSocket* s) {
        // A request can arrive over several readyRead signals, so bytes build up per socket until
        // the blank line that ends the headers is seen.
        QByteArray& got = m_pending[s];
        got += s->readAll();
        if (!got.contains("\r\n\r\n"))
            return;
        requestLines << got.left(got.indexOf("\r\n"));
        const QByteArray reason = status == 200 ? "OK" : "Not Found";
        // Content-Length and Connection: close let the client tell where the body ends, including
        // an empty body.
        s->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// A platform whose requests are answered by the test, when it chooses.
class HeldPlatform final : public Platform {
  public:
    // Everything needed to answer later: the test checks url and timeoutMs, then calls done
    // whenever it chooses.
    struct Request {
        QUrl url;
        int timeoutMs;
        HttpCallback done;
    };
    QList<Request> requests;

    void playClick() override {}
    void OpenAnyFile(const QString&) override {}
    QString programFolder() const override { return {}; }
    // Never answers on its own. A request stays pending until the test calls its done.
    void httpGet(const QUrl& url, int timeoutMs, HttpCallback done) override {
        requests.push_back({url, timeoutMs, std::move(done)});
    }
    // A successful 200 reply carrying body, with an empty last field.
    static HttpReply reply(const QByteArray& body) { return {true, 200, body, {}}; }
};

} // namespace

class TstAddress : public QObject {
    Q_OBJECT
  private slots:
    void lastLine_data();
    void lastLine();
    void lookupAgainstServer_data();
    void lookupAgainstServer();
    void withoutLookupServer();
    void localChoiceSendsNothing();
    void newerChoiceWins();
    void otherModesDoNothing();
    void requestEndsAtItsTimeOut();
    void typingWinsOverALateAnswer();
};

void TstAddress::lastLine_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("address");
    // Only CR LF separates lines, so a trailing CR LF leaves an empty last line, and a bare LF
    // keeps the whole body as one line.
    QTest::newRow("heading and address") << QByteArray("Your IP\r\n203.0.113.7") << "203.0.113.7";
    QTest::newRow("address alone") << QByteArray("203.0.113.7") << "203.0.113.7";
    QTest::newRow("ends in CR LF") << QByteArray("203.0.113.7\r\n") << "";
    QTest::newRow("several lines") << QByteArray("a\r\nb\r\n198.51.100.1") << "198.51.100.1";
    QTest::newRow("bare LF is no break") << QByteArray("a\n203.0.113.7") << "a\n203.0.113.7";
}

void TstAddress::lastLine() {
    QFETCH(QByteArray, body);
    QFETCH(QString, address);
    QCOMPARE(AddressDiscovery::lastLine(body), address);
}

void TstAddress::lookupAgainstServer_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status"); // 0: nobody listens
    QTest::addColumn<QString>("loadSelector");
    QTest::addColumn<QString>("loadText");
    QTest::addColumn<QString>("externalText");

    QTest::newRow("heading and address")
        << QByteArray("Your IP\r\n203.0.113.7") << 200 << "External IP"
        << "203.0.113.7"
        << "203.0.113.7";
    QTest::newRow("address alone") << QByteArray("203.0.113.7") << 200 << "External IP"
                                   << "203.0.113.7"
                                   << "203.0.113.7";
    QTest::newRow("ends in CR LF") << QByteArray("203.0.113.7\r\n") << 200 << "External IP"
                                   << ""
                                   << "";
    // A failed lookup at start-up switches the selector to "Local IP" and shows kLocal. An
    // explicit "External IP" choice shows "Error" instead.
    QTest::newRow("empty reply") << QByteArray() << 200 << "Local IP" << kLocal << "Error";
    QTest::newRow("error page") << QByteArray("Not here\r\n<html>") << 404 << "Local IP" << kLocal
                                << "Error";
    QTest::newRow("no server") << QByteArray() << 0 << "Local IP" << kLocal << "Error";
}

// Start-up and an explicit "External IP" choice against a real HTTP exchange.
void TstAddress::lookupAgainstServer() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, loadSelector);
    QFETCH(QString, loadText);
    QFETCH(QString, externalText);

    Responder server;
    server.body = body;
    server.status = status;
    // The URL is taken before stop() so the port is still known. With status 0 the server is
    // closed and the connection is refused.
    const QString serverUrl = server.url();
    // Set before AddressDiscovery is built. lookupUrl() then shows the server with
    // "/Kelvarn/ipstatus.asp" appended.
    qputenv("KELVARN_LOOKUP_URL", serverUrl.toUtf8());
    if (status == 0)
        server.stop();

    QtPlatform platform;
    AddressDiscovery discovery(platform);
    discovery.setLocalAddressSource([] { return kLocal; });
    QCOMPARE(discovery.lookupUrl().toString(), serverUrl + QStringLiteral("/Kelvarn/ipstatus.asp"));
    QSignalSpy address(&discovery, &AddressDiscovery::addressChanged);
    QSignalSpy selector(&discovery, &AddressDiscovery::selectorChanged);

    // "Form Load" only starts the lookup: no address is shown yet, and the selector change and
    // address arrive later through the event loop.
    discovery.ShowOwnAddress(QStringLiteral("Form Load"));
    QVERIFY(discovery.isLooking());
    QVERIFY(address.isEmpty()); // the window goes on while the lookup runs
    QVERIFY(address.wait(20000));
    QCOMPARE(selector.size(), 1);
    QCOMPARE(selector.takeFirst().at(0).toString(), loadSelector);
    QCOMPARE(address.takeFirst().at(0).toString(), loadText);

    // An explicit choice shows its result without touching the selector.
    discovery.ShowOwnAddress(QStringLiteral("External IP"));
    QVERIFY(address.wait(20000));
    QCOMPARE(address.takeFirst().at(0).toString(), externalText);
    QVERIFY(selector.isEmpty());
    QVERIFY(!discovery.isLooking());

    // One GET per ShowOwnAddress call. With no server listening there are no request lines to
    // compare.
    if (status != 0)
        QCOMPARE(server.requestLines, (QByteArrayList{"GET /Kelvarn/ipstatus.asp HTTP/1.1",
                                                      "GET /Kelvarn/ipstatus.asp HTTP/1.1"}));
    qunsetenv("KELVARN_LOOKUP_URL");
}

void TstAddress::withoutLookupServer() {
    // No variable and no setLookupServer, so no server is known: start-up falls back to the
    // channel's local address, and "External IP" reports "Error" without sending anything.
    qunsetenv("KELVARN_LOOKUP_URL");
    HeldPlatform platform;
    AddressDiscovery discovery(platform);
    QSignalSpy address(&discovery, &AddressDiscovery::addressChanged);
    QSignalSpy selector(&discovery, &AddressDiscovery::selectorChanged);

    discovery.ShowOwnAddress(QStringLiteral("Form Load"));
    QCOMPARE(selector.size(), 1);
    QCOMPARE(selector.takeFirst().at(0).toString(), QStringLiteral("Local IP"));
    QCOMPARE(address.takeFirst().at(0).toString(), net::Channel::localAddress());

    discovery.ShowOwnAddress(QStringLiteral("External IP"));
    QCOMPARE(address.takeFirst().at(0).toString(), QStringLiteral("Error"));
    QVERIFY(platform.requests.isEmpty());
}

void TstAddress::localChoiceSendsNothing() {
    HeldPlatform platform;
    AddressDiscovery discovery(platform);
    discovery.setLookupServer(QStringLiteral("lookup.example"));
    discovery.setLocalAddressSource([] { return kLocal; });
    QSignalSpy address(&discovery, &AddressDiscovery::addressChanged);
    QSignalSpy selector(&discovery, &AddressDiscovery::selectorChanged);

    // "Local IP" answers at once, without a request or a selector change.
    discovery.ShowOwnAddress(QStringLiteral("Local IP"));
    QCOMPARE(address.size(), 1);
    QCOMPARE(address.takeFirst().at(0).toString(), kLocal);
    QVERIFY(selector.isEmpty());
    QVERIFY(platform.requests.isEmpty());

    // An external lookup asks the named server, bounded by one minute.
    discovery.ShowOwnAddress(QStringLiteral("External IP"));
    QCOMPARE(platform.requests.size(), 1);
    QCOMPARE(platform.requests[0].url.toString(),
             QStringLiteral("http://lookup.example/Kelvarn/ipstatus.asp"));
    // One minute, in milliseconds.
    QCOMPARE(platform.requests[0].timeoutMs, 60000);
}

// A reply that comes back after the user chose again changes nothing.
void TstAddress::newerChoiceWins() {
    HeldPlatform platform;
    AddressDiscovery discovery(platform);
    discovery.setLookupServer(QStringLiteral("http://lookup.example:8080"));
    discovery.setLocalAddressSource([] { return kLocal; });
    QSignalSpy address(&discovery, &AddressDiscovery::addressChanged);
    QSignalSpy selector(&discovery, &AddressDiscovery::selectorChanged);

    // Request 0 comes from "Form Load" and request 1 from "External IP". Answering the newer first
    // and then the older yields exactly one address, so the stale reply is dropped. It also does
    // not move the selector, although it came from the start-up lookup.
    discovery.ShowOwnAddress(QStringLiteral("Form Load"));
    discovery.ShowOwnAddress(QStringLiteral("Local IP"));
    QCOMPARE(address.takeFirst().at(0).toString(), kLocal);
    discovery.ShowOwnAddress(QStringLiteral("External IP"));
    QCOMPARE(platform.requests.size(), 2);

    platform.requests[1].done(HeldPlatform::reply("198.51.100.9"));
    platform.requests[0].done(HeldPlatform::reply("203.0.113.7"));
    QCOMPARE(address.size(), 1);
    QCOMPARE(address.takeFirst().at(0).toString(), QStringLiteral("198.51.100.9"));
    QVERIFY(selector.isEmpty());
    QVERIFY(!discovery.isLooking());
}

void TstAddress::otherModesDoNothing() {
    HeldPlatform platform;
    AddressDiscovery discovery(platform);
    discovery.setLookupServer(QStringLiteral("http://lookup.example"));
    QSignalSpy address(&discovery, &AddressDiscovery::addressChanged);
    // Modes match exactly and by case; "Error" is a displayed result, not a mode, so none of these
    // does anything.
    for (const char* mode : {"", "external ip", "Form load", "Error"})
        discovery.ShowOwnAddress(QString::fromLatin1(mode));
    QVERIFY(address.isEmpty());
    QVERIFY(platform.requests.isEmpty());
}

// A server that keeps the reply trickling in never holds a request past its
// time-out, and a cut-short reply counts as a failure.
void TstAddress::requestEndsAtItsTimeOut() {
    // The reply promises 100000 bytes of body, then sends one byte every 20 ms. It never
    // completes, so only the 300 ms time-out in httpGet can end the request, with ok false and an
    // error text.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QTimer drip;
    QPointer<QTcpSocket> peer;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        peer = server.nextPendingConnection();
        // The QPointer becomes null once the socket is deleted, so the drip timer stops writing to
        // it.
        connect(peer, &QTcpSocket::readyRead, peer, [&] {
            peer->readAll();
            peer->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            drip.start(20);
        });
    });
    connect(&drip, &QTimer::timeout, this, [&] {
        if (peer)
            peer->write("1");
    });

    std::optional<Platform::HttpReply> result;
    QtPlatform platform;
    platform.httpGet(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())), 300,
                     [&](const Platform::HttpReply& r) { result = r; });
    // Runs the event loop while waiting up to 20 s for the callback.
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    QVERIFY(!result->ok);
    QVERIFY(!result->error.isEmpty());
}

QTEST_MAIN(TstAddress)
#include "tst_address.moc"

// In the window: once the user typed in the address box, an answer of an
// earlier lookup that comes late leaves the box and the selector alone.
void TstAddress::typingWinsOverALateAnswer() {
    // Form_Load starts one held lookup. Typing into txtIP before the reply arrives makes the late
    // answer leave txtIP and cboIP unchanged, and the lookup still counts as finished.
    test::ScriptedPrompts prompts;
    HeldPlatform platform;
    frmKelvarn form(prompts, platform);
    form.addressDiscovery().setLookupServer(QStringLiteral("http://lookup.example"));
    form.Form_Load();
    QCOMPARE(platform.requests.size(), 1);
    QLineEdit* box = form.controls().txtIP;
    box->clear();
    QTest::keyClicks(box, "10.0.0.7");
    const QString selector = form.controls().cboIP->currentText();
    platform.requests[0].done(HeldPlatform::reply("203.0.113.7"));
    QCOMPARE(box->text(), QStringLiteral("10.0.0.7"));
    QCOMPARE(form.controls().cboIP->currentText(), selector);
    QVERIFY(!form.addressDiscovery().isLooking());
}
