#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <utility>

namespace kelvarn::launcher::test {

// A tiny HTTP/1.1 server on loopback for the launcher tests: answers GET with
// the resources it was given, with or without Content-Length, 404 for the
// rest, and can hold a reply back until released.
class HttpResponder {
  public:
    struct Resource {
        QByteArray body;
        bool contentLength = true;
        bool held = false; // answered only on release()
    };

    HttpResponder() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }

    void set(const QByteArray& path, const Resource& r) { m_resources.insert(path, r); }
    void remove(const QByteArray& path) { m_resources.remove(path); }

    // Every path asked for, in order.
    QList<QByteArray> requested;

    // Answers the replies held back so far.
    void release() {
        const auto held = std::exchange(m_held, {});
        for (const auto& [socket, path] : held)
            if (socket)
                answer(socket, path, false);
    }

    int openConnections() const { return m_open; }

  private:
    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            ++m_open;
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                --m_open;
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
                buffer->clear();
                const QByteArray path = words.value(1);
                requested.append(path);
                answer(socket, path, true);
            });
        }
    }

    void answer(QTcpSocket* socket, const QByteArray& path, bool mayHold) {
        const auto it = m_resources.constFind(path);
        if (it != m_resources.constEnd() && it->held && mayHold) {
            m_held.append({QPointer<QTcpSocket>(socket), path});
            return;
        }
        QByteArray reply;
        if (it == m_resources.constEnd()) {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
                    "not found";
        } else {
            reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
            if (it->contentLength)
                reply += "Content-Length: " + QByteArray::number(it->body.size()) + "\r\n";
            reply += "Connection: close\r\n\r\n" + it->body;
        }
        socket->write(reply);
        // Without a length the end of the body is the end of the connection.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Resource> m_resources;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_held;
    int m_open = 0;
};

} // namespace kelvarn::launcher::test
