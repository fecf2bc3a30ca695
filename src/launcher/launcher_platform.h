#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace kelvarn::launcher {

// Everything the launcher reaches outside the process through: the desktop
// shell, HTTP and the program folder. Tests replace the shell and the folders
// and talk HTTP to a local responder.
class LauncherPlatform {
  public:
    virtual ~LauncherPlatform() = default;

    // Opens a document or web address with the desktop, or starts a program.
    virtual void OpenAnyFile(const QString& target) = 0;
    // The folder of the main program and its version file.
    virtual QString programFolder() const = 0;
    // The folder the launcher itself runs from: an installation's marker
    // there means this copy never updates itself, whichever program folder
    // it was pointed at.
    virtual QString launcherFolder() const = 0;
    // A GET that returns once the reply is complete: the body of a successful
    // reply, empty on any failure (no answer, an error status, a body longer
    // than `maxBytes`, or no complete reply within `deadlineMs` of the call,
    // however steadily bytes arrive).
    virtual QByteArray getBlocking(const QUrl& url, int deadlineMs, qint64 maxBytes) = 0;
    // A GET that runs in the background; the reply reports what arrives with
    // readyRead() and its end with finished(). Null for an unusable address.
    // A reply that stays silent for `stallMs` ends with a time-out. The
    // caller deletes it when done; it never outlives the platform.
    virtual QNetworkReply* getAsync(const QUrl& url, int stallMs) = 0;
};

// The production platform on Qt.
class QtLauncherPlatform : public LauncherPlatform {
  public:
    void OpenAnyFile(const QString& target) override;
    // KELVARN_PROGRAM_DIR, else the launcher's own folder, where the main
    // program lives. (KELVARN_HOME is the main program's folder for saved
    // boards, which is another place.)
    QString programFolder() const override;
    QString launcherFolder() const override;
    QByteArray getBlocking(const QUrl& url, int deadlineMs, qint64 maxBytes) override;
    QNetworkReply* getAsync(const QUrl& url, int stallMs) override;

    // Whether a finished reply carries a body worth using.
    static bool succeeded(const QNetworkReply& reply);

  private:
    QNetworkAccessManager m_network;
};

} // namespace kelvarn::launcher
