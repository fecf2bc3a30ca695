#pragma once

#include "launcher/download_progress.h"
#include "launcher/program_download.h"
#include "launcher/release_statement.h"
#include "launcher/update_settings.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace kelvarn::launcher {

class LauncherPlatform;
class LauncherPrompts;

// The launcher's only window. Its load step compares the installed version
// with the published one and either starts the main program at once (the
// window is never shown) or offers the update; on consent it fetches the
// signed release statement, shows a progress bar while the new program
// downloads to the disk, checks it against the statement, swaps it in,
// records the version and starts it. Whatever goes wrong on the way, the
// player is told and the installed program starts, unchanged. A program
// installed with the system's packages is never replaced: the launcher says
// that updates come with the package and starts it.
class frmUpdate final : public QWidget {
    Q_OBJECT
  public:
    static constexpr char kTitle[] = "AutoUpdate";
    static constexpr char kOfferText[] =
        "There is a newer version of Kelvarn available.\r\nWould like to download it now?";
    static constexpr char kNotVerifiedText[] =
        "The downloaded update could not be verified, so it was not installed.\r\n"
        "The installed version of Kelvarn will be started.";
    static constexpr char kNotInstalledText[] =
        "The new version of Kelvarn could not be installed. The program may still be "
        "running, or its folder may be read-only.\r\n"
        "The installed version of Kelvarn will be started.";
    static constexpr char kUpdatesFromPackageText[] =
        "There is a newer version of Kelvarn available.\r\n"
        "This copy of Kelvarn was installed with the system's packages (or its folder is "
        "read-only), so it does not update itself: updates come with the package, through "
        "the system's software updates.\r\n"
        "The installed version of Kelvarn will be started.";
    static constexpr char kVersionNotRecordedText[] =
        "The new version of Kelvarn was installed, but the file \"v.txt\" could not be "
        "written, so the update may be offered again.";
    // "%1" is one of the reasons below.
    static constexpr char kNotDownloadedText[] =
        "The new version of Kelvarn could not be downloaded: %1\r\n"
        "The installed version of Kelvarn will be started.";
    static constexpr char kReasonNotAvailable[] = "the update server does not offer it.";
    static constexpr char kReasonConnectionLost[] = "the connection to the update server was lost.";
    static constexpr char kReasonShort[] = "the update server sent only part of it.";
    static constexpr char kReasonTooSlow[] = "the update server is too slow.";
    static constexpr char kReasonTooLarge[] = "it is larger than any version of Kelvarn can be.";

    // The message box text for a download that ended other than complete.
    static QString notDownloadedText(DownloadOutcome outcome);

    frmUpdate(LauncherPlatform& platform, LauncherPrompts& prompts, const UpdateSettings& settings,
              QWidget* parent = nullptr);
    ~frmUpdate() override;

    // The load step: runs the check before the window is first shown.
    void Form_Load();
    // Asks whether to download the remote version; starts the installed
    // program on refusal.
    void OfferUpdate(const QString& remoteVersion);

    // The launcher's work is over: the program was started or the window closed.
    bool hasEnded() const { return m_ended; }

    QWidget* picContainer() const { return m_picContainer; }
    QWidget* picBar() const { return m_picBar; }
    QLabel* Label1() const { return m_Label1; }
    QLabel* lblVersion() const { return m_lblVersion; }

  signals:
    // Emitted once, when the launcher's work is over.
    void ended();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void CheckVersion();
    void StartProgramAndClose();
    // The signed statement of the release offered, or a refusal.
    void FetchRelease();
    // Starts the background download of the new program.
    void StartDownload();
    // More of the program arrived, or the download ended.
    void Inet1_Progress(qint64 received);
    void Inet1_Ended(DownloadOutcome outcome);
    void InstallDownload();
    // Tells the user and starts the installed program; the download file is
    // gone by then.
    void RefuseDownload(const QString& text);
    void finish();
    QString localPath(const char* name) const;

    LauncherPlatform& m_platform;
    LauncherPrompts& m_prompts;
    UpdateSettings m_settings;
    QString m_folder;

    QWidget* m_picContainer;
    QWidget* m_picBar;
    QLabel* m_Label1;
    QLabel* m_lblVersion;

    // Read from the version file (or this build's own) by the check.
    QString m_installedVersion;
    // Kept from the check until the version file is written.
    QString m_remoteVersion;
    // What the release key vouches for, once fetched and checked.
    ReleaseStatement m_release;
    // The download in flight; null before it starts and once it is handled.
    QPointer<ProgramDownload> m_download;
    std::optional<DownloadProgress> m_progress;
    bool m_ended = false;
};

} // namespace kelvarn::launcher
