#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

namespace kelvarn {

// Everything that reaches outside the process besides sockets and dialogs:
// sound, the desktop shell, HTTP and the program folder. Tests use doubles.
class Platform {
  public:
    struct HttpReply {
        bool ok = false; // a reply arrived (any status)
        int status = 0;  // HTTP status code, 0 when none
        QByteArray body;
        QString error; // what went wrong when !ok
    };
    using HttpCallback = std::function<void(const HttpReply&)>;

    virtual ~Platform() = default;

    // The short click of the tool tray; never blocks, silent without audio.
    virtual void playClick() = 0;
    // Asks the desktop to open a document, program or web address.
    virtual void OpenAnyFile(const QString& target) = 0;
    // The program folder: KELVARN_HOME, else the executable's folder when it
    // is writable and not an installed one, else the per-user data folder.
    virtual QString programFolder() const = 0;
    // An HTTP GET; the callback runs on the GUI thread once, with the reply or
    // the failure (including a time-out after timeoutMs).
    virtual void httpGet(const QUrl& url, int timeoutMs, HttpCallback done) = 0;
};

// The production platform.
class QtPlatform final : public Platform {
  public:
    QtPlatform();
    ~QtPlatform() override;

    void playClick() override;
    void OpenAnyFile(const QString& target) override;
    QString programFolder() const override;
    void httpGet(const QUrl& url, int timeoutMs, HttpCallback done) override;

  private:
    struct Impl;
    Impl* m_impl;
};

// The program folder rule on its own, for code that has no Platform at hand.
QString defaultProgramFolder();

// The file an installation (`cmake --install`, the Debian package) leaves
// beside the programs. Where it lies, the folder belongs to the system:
// nothing is saved there, and the launcher leaves updates to the package.
inline constexpr char kInstalledMarker[] = "installed.txt";

// Whether the programs in `folder` are looked after from outside: an
// installation left its marker there, or the folder cannot be written.
bool isInstalledFolder(const QString& folder);

// The program folder rule with its inputs spelled out: `home` (KELVARN_HOME)
// when set; else the executable's folder, which a portable copy keeps its
// saved boards in, unless it is an installed folder; else the per-user data
// folder.
QString chooseProgramFolder(const QString& home, const QString& exeFolder,
                            const QString& dataFolder);

} // namespace kelvarn
