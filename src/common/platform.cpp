/*
 * Implements Platform on Qt, keeping a network manager and a click sound in a private Impl that is
 * filled lazily and freed in the destructor. httpGet bounds each request twice, by Qt's transfer
 * time-out for silence and by a single-shot timer for total time, and reports through one callback
 * when the reply finishes. The program folder rule takes KELVARN_HOME, then an executable folder
 * that is not installed, then the per-user data folder, and creates the one chosen.
 */
#include "common/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#ifdef KELVARN_HAVE_MULTIMEDIA
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#endif

namespace kelvarn {

// Both pointers start null and are created on first need; the destructor deletes whatever was
// made.
struct QtPlatform::Impl {
    QNetworkAccessManager* network = nullptr;
#ifdef KELVARN_HAVE_MULTIMEDIA
    QSoundEffect* click = nullptr;
    bool audioChecked = false;
#endif
};

QtPlatform::QtPlatform() : m_impl(new Impl) {}

QtPlatform::~QtPlatform() {
    delete m_impl->network;
#ifdef KELVARN_HAVE_MULTIMEDIA
    delete m_impl->click;
#endif
    delete m_impl;
}

void QtPlatform::playClick() {
#ifdef KELVARN_HAVE_MULTIMEDIA
    // The output list is queried only on the first call; with no outputs the effect is never made
    // and every later click is silent.
    if (!m_impl->audioChecked) {
        m_impl->audioChecked = true;
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            m_impl->click = new QSoundEffect;
            m_impl->click->setSource(QUrl(QStringLiteral("qrc:/sound/click.wav")));
        }
    }
    if (m_impl->click)
        m_impl->click->play();
#endif
}

void QtPlatform::OpenAnyFile(const QString& target) {
    // AssumeLocalFile reads a bare name as a file under the current folder rather than as a host
    // name.
    const QUrl url = QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile);
    QDesktopServices::openUrl(url);
}

QString QtPlatform::programFolder() const {
    return defaultProgramFolder();
}

void QtPlatform::httpGet(const QUrl& url, int timeoutMs, HttpCallback done) {
    if (!m_impl->network)
        m_impl->network = new QNetworkAccessManager;
    QNetworkRequest request(url);
    // The transfer time-out only notices a silent server; the timer below
    // also ends a server that keeps trickling, so the whole request never
    // takes longer than timeoutMs.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = m_impl->network->get(request);
    // Parented to the reply, the timer is deleted with it.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    // Shared by both lambdas so the finished handler can tell a deadline abort from other
    // failures.
    auto timedOut = std::make_shared<bool>(false);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    deadline->start(timeoutMs);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, deadline, timedOut, done = std::move(done)] {
                         deadline->stop();
                         HttpReply r;
                         r.status =
                             reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         r.ok = reply->error() == QNetworkReply::NoError && !*timedOut;
                         // An aborted reply is closed: nothing to read.
                         if (reply->isReadable())
                             r.body = reply->readAll();
                         if (*timedOut)
                             r.error = QStringLiteral("The request timed out");
                         else if (!r.ok)
                             r.error = reply->errorString();
                         // Deferred rather than deleted, because this runs inside the reply's own
                         // finished signal.
                         reply->deleteLater();
                         done(r);
                     });
}

bool isInstalledFolder(const QString& folder) {
    // A folder that does not exist is not writable, so it counts as installed too.
    return QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(kInstalledMarker))) ||
           !QFileInfo(folder).isWritable();
}

QString chooseProgramFolder(const QString& home, const QString& exeFolder,
                            const QString& dataFolder) {
    if (!home.isEmpty())
        return home;
    if (!exeFolder.isEmpty() && !isInstalledFolder(exeFolder))
        return exeFolder;
    return dataFolder;
}

QString defaultProgramFolder() {
    const QString folder = chooseProgramFolder(
        qEnvironmentVariable("KELVARN_HOME"), QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

} // namespace kelvarn
