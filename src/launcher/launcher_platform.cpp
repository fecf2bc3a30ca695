#include "launcher/launcher_platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

namespace kelvarn::launcher {

namespace {
QNetworkRequest requestFor(const QUrl& url) {
    QNetworkRequest request(url);
    request.setTransferTimeout(QtLauncherPlatform::kRequestTimeoutMs);
    // Ask for the bytes as stored, so that Content-Length counts what is read.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

bool isWebAddress(const QString& target) {
    const QString scheme = QUrl(target).scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}
} // namespace

void QtLauncherPlatform::OpenAnyFile(const QString& target) {
    if (isWebAddress(target)) {
        QDesktopServices::openUrl(QUrl(target));
        return;
    }
    const QFileInfo file(target);
    // A program is started directly: the desktop's "open" would show an
    // executable in a file manager on some systems instead of running it.
    if (file.isFile() && file.isExecutable()) {
        QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

QString QtLauncherPlatform::programFolder() const {
    const QString home = qEnvironmentVariable("KELVARN_HOME");
    if (!home.isEmpty()) {
        QDir().mkpath(home);
        return QDir(home).absolutePath();
    }
    return QCoreApplication::applicationDirPath();
}

bool QtLauncherPlatform::succeeded(const QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply.error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

QByteArray QtLauncherPlatform::getBlocking(const QUrl& url) {
    if (!url.isValid())
        return {};
    QNetworkReply* reply = m_network.get(requestFor(url));
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QByteArray body = succeeded(*reply) ? reply->readAll() : QByteArray();
    delete reply;
    return body;
}

QNetworkReply* QtLauncherPlatform::getAsync(const QUrl& url) {
    if (!url.isValid())
        return nullptr;
    return m_network.get(requestFor(url));
}

} // namespace kelvarn::launcher
