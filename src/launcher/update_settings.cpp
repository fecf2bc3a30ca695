/*
 * Builds the update settings from two texts, each replaced by its default when blank; url then
 * joins the kept server address with one of the fixed paths.
 */
#include "launcher/update_settings.h"

#include "launcher/update_signature.h"

namespace kelvarn::launcher {

UpdateSettings UpdateSettings::fromEnvironment() {
    return from(qEnvironmentVariable("KELVARN_UPDATE_URL"),
                qEnvironmentVariable("KELVARN_UPDATE_PUBKEY"));
}

UpdateSettings UpdateSettings::from(const QString& serverText, const QString& publicKeyHex) {
    UpdateSettings s;

    const QString text =
        serverText.trimmed().isEmpty() ? QString::fromLatin1(kDefaultServer) : serverText.trimmed();
    const QUrl given(text, QUrl::StrictMode);
    const QString scheme = given.scheme().toLower();
    // Only scheme, host and port are kept, so a path, query or user name in the setting is
    // dropped; a setting that fails these tests leaves server invalid.
    if (given.isValid() && (scheme == u"http" || scheme == u"https") && !given.host().isEmpty()) {
        QUrl server;
        server.setScheme(scheme);
        server.setHost(given.host());
        server.setPort(given.port());
        s.server = server;
    }

    const QString keyText =
        publicKeyHex.trimmed().isEmpty() ? QString::fromLatin1(kDefaultPublicKey) : publicKeyHex;
    s.publicKey = parseKeyHex(keyText, kPublicKeyBytes).value_or(QByteArray());
    return s;
}

QUrl UpdateSettings::url(const QString& path) const {
    if (!server.isValid())
        return {};
    QUrl u = server;
    u.setPath(path);
    return u;
}

} // namespace kelvarn::launcher
