#include "launcher/launcher_platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>

namespace kelvarn::launcher {

namespace {
QNetworkRequest requestFor(const QUrl& url, int stallMs) {
    QNetworkRequest request(url);
    request.setTransferTimeout(stallMs);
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
    const QString folder = qEnvironmentVariable("KELVARN_PROGRAM_DIR");
    if (!folder.isEmpty())
        return QDir(folder).absolutePath();
    return launcherFolder();
}

QString QtLauncherPlatform::launcherFolder() const {
    return QCoreApplication::applicationDirPath();
}

bool QtLauncherPlatform::succeeded(const QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply.error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

QByteArray QtLauncherPlatform::getBlocking(const QUrl& url, int deadlineMs, qint64 maxBytes) {
    if (!url.isValid())
        return {};
    QNetworkReply* reply = m_network.get(requestFor(url, deadlineMs));
    // Nothing more than the limit is kept: a longer body is no answer.
    reply->setReadBufferSize(maxBytes + 1);
    bool tooLong = false;
    const auto checkLength = [reply, maxBytes, &tooLong] {
        if (reply->isFinished())
            return;
        bool known = false;
        const qint64 announced =
            reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if ((known && announced > maxBytes) || reply->bytesAvailable() > maxBytes) {
            tooLong = true;
            reply->abort();
        }
    };
    if (!reply->isFinished()) {
        QEventLoop loop;
        // The time-out of the request restarts with every byte; a server
        // that sends one now and then would keep the player waiting for ever.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkLength);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, checkLength);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        deadline.start(deadlineMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    const QByteArray body =
        succeeded(*reply) && !tooLong ? reply->read(maxBytes + 1) : QByteArray();
    delete reply;
    return body.size() > maxBytes ? QByteArray() : body;
}

QNetworkReply* QtLauncherPlatform::getAsync(const QUrl& url, int stallMs) {
    if (!url.isValid())
        return nullptr;
    return m_network.get(requestFor(url, stallMs));
}

} // namespace kelvarn::launcher
