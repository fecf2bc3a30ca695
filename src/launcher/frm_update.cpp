#include "launcher/frm_update.h"

#include "common/platform.h"
#include "common/units.h"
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
    delete m_download.data();
}

QString frmUpdate::localPath(const char* name) const {
    return QDir(m_folder).filePath(QString::fromLatin1(name));
}

QString frmUpdate::notDownloadedText(DownloadOutcome outcome) {
    const char* reason = kReasonConnectionLost;
    switch (outcome) {
    case DownloadOutcome::Complete:
    case DownloadOutcome::ConnectionLost:
        break;
    case DownloadOutcome::NotAvailable:
        reason = kReasonNotAvailable;
        break;
    case DownloadOutcome::Short:
        reason = kReasonShort;
        break;
    case DownloadOutcome::TooSlow:
        reason = kReasonTooSlow;
        break;
    case DownloadOutcome::TooLong:
        // More bytes than the signed program has: not that program.
        return QString::fromLatin1(kNotVerifiedText);
    case DownloadOutcome::NotWritten:
        return QString::fromLatin1(kNotInstalledText);
    }
    return QString::fromLatin1(kNotDownloadedText).arg(QString::fromLatin1(reason));
}

void frmUpdate::Form_Load() {
    CheckVersion();
}

void frmUpdate::CheckVersion() {
    // A portable build without a version file knows its own version.
    m_installedVersion = readInstalledVersion(localPath(kVersionFileName))
                             .value_or(QString::fromLatin1(kOwnVersion));
    m_lblVersion->setText(m_installedVersion);
    const auto remote = parseVersion(
        m_platform.getBlocking(m_settings.url(QString::fromLatin1(kRemoteVersionPath)),
                               m_settings.limits.checkMs, m_settings.limits.versionBytes));
    if (m_ended)
        return;
    // No answer, or one that is no version (an error page, a stray file): the
    // installed program is what there is.
    if (!remote) {
        StartProgramAndClose();
        return;
    }
    m_remoteVersion = *remote;

    switch (decideVersion(m_remoteVersion, m_installedVersion)) {
    case VersionDecision::StartProgram:
        StartProgramAndClose();
        break;
    case VersionDecision::OfferUpdate:
        // An installed program belongs to the package manager: replacing it
        // here would fail on a read-only folder, or, run with the rights to
        // write there, put a file the package does not know in its place. An
        // installed launcher pointed at another folder is still installed.
        if (isInstalledFolder(m_folder) || isInstalledFolder(m_platform.launcherFolder())) {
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
    m_lblVersion->setText(m_installedVersion + QStringLiteral(" > ") + remoteVersion);
    show();
    FetchRelease();
}

void frmUpdate::FetchRelease() {
    const auto release = verifyRelease(
        m_platform.getBlocking(m_settings.url(QString::fromLatin1(kRemoteReleasePath)),
                               m_settings.limits.statementMs, m_settings.limits.statementBytes),
        m_settings.publicKey);
    if (m_ended)
        return;
    // The version text is not signed on its own; the statement is. It must
    // name the version offered, which the check found newer than the one
    // installed: an older release, however well signed, never goes in.
    if (!release || release->version != m_remoteVersion) {
        RefuseDownload(QString::fromLatin1(kNotVerifiedText));
        return;
    }
    if (release->size > m_settings.limits.programBytes) {
        RefuseDownload(
            QString::fromLatin1(kNotDownloadedText).arg(QString::fromLatin1(kReasonTooLarge)));
        return;
    }
    m_release = *release;
    StartDownload();
}

void frmUpdate::StartDownload() {
    if (m_download)
        return; // one download at a time
    auto* download = new ProgramDownload(localPath(kDownloadFileName), m_release.size, this);
    m_download = download;
    if (!download->open()) {
        delete download;
        RefuseDownload(QString::fromLatin1(kNotInstalledText));
        return;
    }
    m_progress.emplace(DownloadProgress::stepFor(m_release.size));
    connect(download, &ProgramDownload::progressed, this, &frmUpdate::Inet1_Progress);
    connect(download, &ProgramDownload::ended, this, &frmUpdate::Inet1_Ended);
    download->follow(m_platform.getAsync(m_settings.url(QString::fromLatin1(kRemoteProgramPath)),
                                         m_settings.limits.stallMs),
                     m_settings.limits.downloadMs);
}

void frmUpdate::Inet1_Progress(qint64 received) {
    if (!m_progress)
        return;
    m_progress->advanceTo(received);
    m_picBar->resize(m_progress->barWidth(), m_picBar->height());
}

void frmUpdate::Inet1_Ended(DownloadOutcome outcome) {
    if (m_ended || !m_download)
        return;
    const QByteArray digest = m_download->digest();
    m_download->deleteLater();
    m_download = nullptr;
    if (outcome != DownloadOutcome::Complete) {
        RefuseDownload(notDownloadedText(outcome));
        return;
    }
    // The size is the signed one already; the bytes must be the signed ones.
    if (digest != m_release.sha256) {
        QFile::remove(localPath(kDownloadFileName));
        RefuseDownload(QString::fromLatin1(kNotVerifiedText));
        return;
    }
    InstallDownload();
}

void frmUpdate::InstallDownload() {
    const QString download = localPath(kDownloadFileName);
    m_picBar->resize(DownloadProgress::kFullWidth, m_picBar->height());
    if (!replaceProgramFile(download, localPath(kProgramFileName))) {
        QFile::remove(download);
        RefuseDownload(QString::fromLatin1(kNotInstalledText));
        return;
    }
    // Only now, with the new program on the disk in its place, does the
    // version file name it.
    const bool recorded = writeInstalledVersion(localPath(kVersionFileName), m_release.version);
    m_platform.OpenAnyFile(m_settings.url(QString::fromLatin1(kRemoteLogPath)).toString());
    if (!recorded)
        m_prompts.message(QString::fromLatin1(kTitle),
                          QString::fromLatin1(kVersionNotRecordedText));
    // No second round trip: the program in place is the signed release that
    // "v.txt" now names.
    m_lblVersion->setText(m_release.version);
    StartProgramAndClose();
}

void frmUpdate::RefuseDownload(const QString& text) {
    m_prompts.message(QString::fromLatin1(kTitle), text);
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
    // A download still running is dropped with its file; nothing of the
    // installation has been touched yet.
    if (m_download)
        m_download->cancel();
    emit ended();
}

void frmUpdate::closeEvent(QCloseEvent* event) {
    finish();
    QWidget::closeEvent(event);
}

} // namespace kelvarn::launcher
