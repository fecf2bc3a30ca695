#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

namespace kelvarn::launcher::test {

// A tiny HTTP/1.1 server on loopback for the launcher tests: answers GET with
// the resources it was given, 404 for the rest, and can misbehave the way a
// broken or hostile update server does: hold a reply back, send it a byte at
// a time, announce a length it does not keep, break off, or never close.
class HttpResponder {
  public:
    struct Resource {
        QByteArray body;
        bool contentLength = true;
        bool held = false;         // answered only on release()
        qint64 announced = -1;     // Content-Length to claim; -1: the body's
        qsizetype dropAfter = -1;  // close the connection after so many body bytes
        qsizetype pauseAfter = -1; // send so many body bytes, the rest on release()
        int dribbleMs = 0;         // one body byte every so many milliseconds
        bool keepOpen = false;     // never close the connection after the body
        QByteArray status = "200 OK";
        QByteArray contentType = "application/octet-stream";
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
    Resource& resource(const QByteArray& path) { return m_resources[path]; }

    // Every path asked for, in order.
    QList<QByteArray> requested;

    // Answers the replies held back so far, and sends the rest of paused ones.
    void release() {
        const auto held = std::exchange(m_held, {});
        for (const auto& [socket, path] : held)
            if (socket)
                answer(socket, path, false);
        const auto paused = std::exchange(m_paused, {});
        for (const auto& [socket, rest] : paused)
            if (socket)
                finishBody(socket, rest, false);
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
        if (it == m_resources.constEnd()) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
                          "not found");
            socket->disconnectFromHost();
            return;
        }
        const Resource& r = *it;
        QByteArray head = "HTTP/1.1 " + r.status + "\r\nContent-Type: " + r.contentType + "\r\n";
        if (r.contentLength)
            head += "Content-Length: " +
                    QByteArray::number(r.announced >= 0 ? r.announced : r.body.size()) + "\r\n";
        socket->write(head + "Connection: close\r\n\r\n");

        QByteArray body = r.body;
        if (r.dropAfter >= 0)
            body.truncate(r.dropAfter);
        if (r.dribbleMs > 0) {
            dribble(socket, body, r.dribbleMs, r.keepOpen);
            return;
        }
        if (r.pauseAfter >= 0 && r.pauseAfter < body.size()) {
            socket->write(body.left(r.pauseAfter));
            m_paused.append({QPointer<QTcpSocket>(socket), body.mid(r.pauseAfter)});
            return;
        }
        finishBody(socket, body, r.keepOpen);
    }

    static void finishBody(QTcpSocket* socket, const QByteArray& body, bool keepOpen) {
        socket->write(body);
        // Without a length the end of the body is the end of the connection.
        if (!keepOpen)
            socket->disconnectFromHost();
    }

    static void dribble(QTcpSocket* socket, const QByteArray& body, int intervalMs, bool keepOpen) {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [=] {
            if (*sent >= body.size()) {
                timer->stop();
                if (!keepOpen)
                    socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(intervalMs);
    }

    QTcpServer m_server;
    QHash<QByteArray, Resource> m_resources;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_held;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> m_paused;
    int m_open = 0;
};

} // namespace kelvarn::launcher::test
