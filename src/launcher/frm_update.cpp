#include "launcher/frm_update.h"

#include "common/events.h"
#include "common/platform.h"
#include "common/units.h"
#include "launcher/download_progress.h"
#include "launcher/launcher_platform.h"
#include "launcher/launcher_prompts.h"
#include "launcher/program_files.h"
#include "launcher/update_signature.h"
#include "launcher/version_check.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace kelvarn::launcher {

namespace {
// Geometry in twips and colours as 0x00BBGGRR.
constexpr int kClientWidth = 3990;
constexpr int kClientHeight = 975;
constexpr std::uint32_t kBackColour = 0x00808080;
constexpr std::uint32_t kTroughColour = 0x00404040;
constexpr std::uint32_t kBarColour = 0x000080FF;
constexpr std::uint32_t kTextColour = 0x00CBD3DE;

constexpr char kIconPath[] = ":/icons/app.png";

void paintBackground(QWidget* w, std::uint32_t colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, bgr(colour));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, bgr(kTextColour));
    label->setPalette(p);
    return label; // no background of its own: the window shows through
}

qint64 contentLength(const QNetworkReply& reply) {
    bool ok = false;
    const qint64 total = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok ? total : 0;
}

struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};
} // namespace

frmUpdate::frmUpdate(LauncherPlatform& platform, LauncherPrompts& prompts,
                     const UpdateSettings& settings, QWidget* parent)
    : QWidget(parent), m_platform(platform), m_prompts(prompts), m_settings(settings),
      m_folder(platform.programFolder()) {
    setWindowTitle(QString::fromLatin1(kTitle));
    // The picture is drawn separately and may be missing from a build.
    if (QFile::exists(QString::fromLatin1(kIconPath)))
        setWindowIcon(QIcon(QString::fromLatin1(kIconPath)));
    resize(twips(kClientWidth), twips(kClientHeight));
    paintBackground(this, kBackColour);

    m_picContainer = new QWidget(this);
    m_picContainer->setGeometry(twipsRect(120, 120, 3735, 495));
    paintBackground(m_picContainer, kTroughColour);

    m_picBar = new QWidget(m_picContainer);
    m_picBar->setGeometry(twipsRect(-15, -15, 15, 495));
    paintBackground(m_picBar, kBarColour);

    m_Label1 = makeLabel(this, QStringLiteral("v."), twipsRect(135, 690, 435, 255));
    m_lblVersion = makeLabel(this, QString(), twipsRect(330, 690, 3465, 255));
}

frmUpdate::~frmUpdate() {
    delete m_reply.data();
}

QString frmUpdate::localPath(const char* name) const {
    return QDir(m_folder).filePath(QString::fromLatin1(name));
}

void frmUpdate::Form_Load() {
    CheckVersion();
}

void frmUpdate::CheckVersion() {
    m_lblVersion->setText(readInstalledVersion(localPath(kVersionFileName)));
    // Byte for byte and untrimmed: the reply is the version text as published.
    m_remoteVersion = QString::fromLatin1(
        m_platform.getBlocking(m_settings.url(QString::fromLatin1(kRemoteVersionPath))));
    if (m_ended)
        return;

    switch (decideVersion(m_remoteVersion, m_lblVersion->text())) {
    case VersionDecision::StartProgram:
        StartProgramAndClose();
        break;
    case VersionDecision::OfferUpdate:
        // An installed program belongs to the package manager: replacing it
        // here would fail on a read-only folder, or, run with the rights to
        // write there, put a file the package does not know in its place.
        if (isInstalledFolder(m_folder)) {
            m_prompts.message(QString::fromLatin1(kTitle),
                              QString::fromLatin1(kUpdatesFromPackageText));
            StartProgramAndClose();
            break;
        }
        OfferUpdate(m_remoteVersion);
        break;
    }
}

void frmUpdate::OfferUpdate(const QString& remoteVersion) {
    if (!m_prompts.askOkCancel(QString::fromLatin1(kTitle), QString::fromLatin1(kOfferText))) {
        StartProgramAndClose();
        return;
    }
    m_lblVersion->setText(m_lblVersion->text() + QStringLiteral(" > ") + remoteVersion);
    StartDownload();
    show();
}

void frmUpdate::StartDownload() {
    if (m_reply)
        return; // one download at a time
    m_reply = m_platform.getAsync(m_settings.url(QString::fromLatin1(kRemoteProgramPath)));
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        if (reply != m_reply)
            return;
        Inet1_StateChanged(QtLauncherPlatform::succeeded(*reply) ? kStateResponseCompleted
                                                                 : kStateError);
    });
}

void frmUpdate::Inet1_StateChanged(int state) {
    // A failed transfer changes nothing: the window stays with the bar where
    // it was, and closing it leaves the installed program as it is.
    if (state != kStateResponseCompleted || m_ended || !m_reply)
        return;
    // Taken over here, so a close during the work below finds no transfer to
    // abort; released once this handler is done with it.
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_reply.data());
    m_reply = nullptr;
    InstallDownload(*reply);
}

void frmUpdate::InstallDownload(QNetworkReply& reply) {
    const QString download = localPath(kDownloadFileName);

    // Without a usable length the whole body is already here, so its size is
    // the total the bar measures against.
    qint64 total = contentLength(reply);
    if (total <= 0)
        total = reply.bytesAvailable();
    DownloadProgress progress(DownloadProgress::stepFor(total));

    // A file of that name left from an earlier run is replaced.
    QFile::remove(download);
    QFile file(download);
    if (!file.open(QIODevice::WriteOnly)) {
        RefuseDownload(download, kNotInstalledText);
        return;
    }

    bool written = true;
    QByteArray chunk = reply.read(DownloadProgress::kChunkBytes);
    letEventsRun();
    while (!chunk.isEmpty() && !m_ended) {
        if (file.write(chunk) != chunk.size()) {
            written = false;
            break;
        }
        progress.advance();
        m_picBar->resize(progress.barWidth(), m_picBar->height());
        chunk = reply.read(DownloadProgress::kChunkBytes);
        letEventsRun();
    }
    file.close();
    written = written && file.error() == QFileDevice::NoError;

    if (m_ended) {
        // Closed half way: nothing of the installation is touched.
        QFile::remove(download);
        return;
    }
    if (!written) {
        RefuseDownload(download, kNotInstalledText);
        return;
    }
    if (!SignatureHolds(download)) {
        if (m_ended)
            QFile::remove(download);
        else
            RefuseDownload(download, kNotVerifiedText);
        return;
    }
    if (!replaceProgramFile(download, localPath(kProgramFileName))) {
        RefuseDownload(download, kNotInstalledText);
        return;
    }
    const bool recorded = writeInstalledVersion(localPath(kVersionFileName), m_remoteVersion);
    m_platform.OpenAnyFile(m_settings.url(QString::fromLatin1(kRemoteLogPath)).toString());
    if (!recorded) {
        m_prompts.message(QString::fromLatin1(kTitle),
                          QString::fromLatin1(kVersionNotRecordedText));
        StartProgramAndClose();
        return;
    }
    CheckVersion();
}

bool frmUpdate::SignatureHolds(const QString& download) {
    const QByteArray signature =
        m_platform.getBlocking(m_settings.url(QString::fromLatin1(kRemoteSignaturePath)));
    if (m_ended)
        return false;
    QFile file(download);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return verifyUpdate(file.readAll(), signature, m_settings.publicKey);
}

void frmUpdate::RefuseDownload(const QString& download, const char* text) {
    QFile::remove(download);
    m_prompts.message(QString::fromLatin1(kTitle), QString::fromLatin1(text));
    StartProgramAndClose();
}

void frmUpdate::StartProgramAndClose() {
    if (m_ended)
        return;
    m_platform.OpenAnyFile(localPath(kProgramFileName));
    finish();
    close();
}

void frmUpdate::finish() {
    if (m_ended)
        return;
    m_ended = true;
    // A transfer still running is dropped; nothing has been written yet.
    if (m_reply && !m_reply->isFinished())
        m_reply->abort();
    emit ended();
}

void frmUpdate::closeEvent(QCloseEvent* event) {
    finish();
    QWidget::closeEvent(event);
}

} // namespace kelvarn::launcher
