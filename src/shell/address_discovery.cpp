/*
 * Finds the address to show in the address box, either as the last line of a reply from a
 * configured lookup server or as the machine's local address. ShowOwnAddress picks the branch from
 * the mode text. lookup sends the request through the Platform and passes the reply body to a
 * callback, or an empty body when there is no server or the request fails. Every lookup and every
 * user choice raises m_generation, and a reply is applied only while its generation is still the
 * current one, so a later choice always wins over an earlier request.
 */
#include "shell/address_discovery.h"

#include "common/platform.h"
#include "net/channel.h"

#include <QPointer>

namespace kelvarn {

AddressDiscovery::AddressDiscovery(Platform& platform, QObject* parent)
    : QObject(parent), m_platform(platform) {
    setLookupServer(qEnvironmentVariable(kLookupServerVariable));
}

void AddressDiscovery::setLookupServer(const QString& server) {
    const QString text = server.trimmed();
    if (text.isEmpty()) {
        m_url = QUrl();
        return;
    }
    // fromUserInput turns a bare host name into an http address; one that is not http or https, or
    // has no host, leaves no server, so every lookup fails at once.
    QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        m_url = QUrl();
        return;
    }
    // The lookup lives at a fixed path on whatever server is named.
    url.setPath(QString::fromLatin1(kLookupPath));
    url.setQuery(QString());
    url.setFragment(QString());
    m_url = url;
}

void AddressDiscovery::setLocalAddressSource(std::function<QString()> source) {
    m_localAddress = std::move(source);
}

QString AddressDiscovery::localAddress() const {
    return m_localAddress ? m_localAddress() : net::Channel::localAddress();
}

QString AddressDiscovery::lastLine(const QByteArray& body) {
    const QString text = QString::fromLatin1(body);
    const qsizetype at = text.lastIndexOf(QStringLiteral("\r\n"));
    return at < 0 ? text : text.mid(at + 2);
}

void AddressDiscovery::ShowOwnAddress(const QString& mode) {
    if (mode == QLatin1String(kFormLoad)) {
        lookup([this](const QByteArray& body) {
            if (!body.isEmpty()) {
                emit selectorChanged(QString::fromLatin1(kExternalIp));
                emit addressChanged(lastLine(body));
            } else {
                emit selectorChanged(QString::fromLatin1(kLocalIp));
                emit addressChanged(localAddress());
            }
        });
    } else if (mode == QLatin1String(kLocalIp)) {
        // A newer choice: any lookup still on its way is no longer wanted.
        ++m_generation;
        m_looking = false;
        emit addressChanged(localAddress());
    } else if (mode == QLatin1String(kExternalIp)) {
        lookup([this](const QByteArray& body) {
            emit addressChanged(body.isEmpty() ? QString::fromLatin1(kError) : lastLine(body));
        });
    }
}

void AddressDiscovery::userTyped() {
    ++m_generation;
    m_looking = false;
}

void AddressDiscovery::lookup(std::function<void(const QByteArray& body)> done) {
    // The generation is raised before the empty-server check, so even a lookup that fails at once
    // overrides an older one still on its way.
    const quint64 generation = ++m_generation;
    if (m_url.isEmpty()) {
        m_looking = false;
        done(QByteArray());
        return;
    }
    m_looking = true;
    // The callback may run after this object is gone; the QPointer turns null then and the reply
    // is dropped.
    QPointer<AddressDiscovery> self(this);
    m_platform.httpGet(m_url, kLookupTimeoutMs,
                       [self, generation, done = std::move(done)](const Platform::HttpReply& r) {
                           if (!self || generation != self->m_generation)
                               return;
                           self->m_looking = false;
                           // A failed request, an error status or a time-out
                           // counts as an empty reply.
                           done(r.ok ? r.body : QByteArray());
                       });
}

} // namespace kelvarn
