#pragma once

#include "launcher/update_settings.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QNetworkReply;

namespace kelvarn::launcher {

class LauncherPlatform;
class LauncherPrompts;

// The launcher's only window. Its load step compares the installed version
// with the published one and either starts the main program at once (the
// window is never shown) or offers the update; on consent it shows a progress
// bar while the new program downloads, checks its signature, swaps it in,
// records the version and starts it. A program installed with the system's
// packages is never replaced: the launcher says that updates come with the
// package and starts it.
class frmUpdate final : public QWidget {
    Q_OBJECT
  public:
    // The transfer states acted on or named; every other one is ignored.
    static constexpr int kStateError = 11;
    static constexpr int kStateResponseCompleted = 12;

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

    frmUpdate(LauncherPlatform& platform, LauncherPrompts& prompts, const UpdateSettings& settings,
              QWidget* parent = nullptr);
    ~frmUpdate() override;

    // The load step: runs the check before the window is first shown.
    void Form_Load();
    // Asks whether to download the remote version; starts the installed
    // program on refusal.
    void OfferUpdate(const QString& remoteVersion);
    // Starts the background download of the new program.
    void StartDownload();
    // The download's state change; only a completed response is acted on.
    void Inet1_StateChanged(int state);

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
    void InstallDownload(QNetworkReply& reply);
    // Removes the download, tells the user and starts the installed program.
    void RefuseDownload(const QString& download, const char* text);
    bool SignatureHolds(const QString& download);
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

    // Kept from the check until the version file is written.
    QString m_remoteVersion;
    // The download in flight; null before it starts and once it is handled.
    QPointer<QNetworkReply> m_reply;
    bool m_ended = false;
};

} // namespace kelvarn::launcher
