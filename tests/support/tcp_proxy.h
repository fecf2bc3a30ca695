#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

namespace kelvarn::test {

// A TCP relay on loopback between a client and a host, so that a test can
// cut a connection as a network would: both ends see it go, neither said
// goodbye. It keeps listening, so a client that tries again gets through.
class TcpProxy : public QObject {
  public:
    explicit TcpProxy(quint16 targetPort) : m_target(targetPort) {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, &TcpProxy::take);
    }
    ~TcpProxy() override { cut(); }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    // Connections relayed so far.
    int connections() const { return m_connections; }

    // Aborts every connection through the relay, on both sides.
    void cut() {
        for (Pair& p : m_pairs)
            for (QTcpSocket* s : {p.in.data(), p.out.data()})
                if (s) {
                    s->disconnect(this);
                    s->abort();
                    s->deleteLater();
                }
        m_pairs.clear();
    }

  private:
    struct Pair {
        QPointer<QTcpSocket> in;
        QPointer<QTcpSocket> out;
        QByteArray early; // from the client before the host side was up
    };

    void take() {
        while (QTcpSocket* in = m_server.nextPendingConnection()) {
            ++m_connections;
            auto* out = new QTcpSocket(this);
            in->setParent(this);
            m_pairs.push_back({in, out, {}});
            const std::size_t i = m_pairs.size() - 1;
            QObject::connect(in, &QTcpSocket::readyRead, this, [this, i] {
                Pair& p = m_pairs[i];
                if (p.out && p.out->state() == QAbstractSocket::ConnectedState)
                    p.out->write(p.in->readAll());
                else if (p.in)
                    p.early += p.in->readAll();
            });
            QObject::connect(out, &QTcpSocket::connected, this, [this, i] {
                Pair& p = m_pairs[i];
                p.out->write(p.early);
                p.early.clear();
            });
            QObject::connect(out, &QTcpSocket::readyRead, this, [this, i] {
                Pair& p = m_pairs[i];
                if (p.in)
                    p.in->write(p.out->readAll());
            });
            // One side closing closes the other, once what it sent is through.
            QObject::connect(in, &QTcpSocket::disconnected, this, [this, i] {
                if (m_pairs[i].out)
                    m_pairs[i].out->disconnectFromHost();
            });
            QObject::connect(out, &QTcpSocket::disconnected, this, [this, i] {
                if (m_pairs[i].in)
                    m_pairs[i].in->disconnectFromHost();
            });
            QObject::connect(out, &QTcpSocket::errorOccurred, this, [this, i] {
                Pair& p = m_pairs[i];
                if (p.out && p.out->state() != QAbstractSocket::ConnectedState && p.in)
                    p.in->abort(); // the host is not there: the client's try fails too
            });
            out->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }

    QTcpServer m_server;
    quint16 m_target;
    std::vector<Pair> m_pairs;
    int m_connections = 0;
};

} // namespace kelvarn::test
