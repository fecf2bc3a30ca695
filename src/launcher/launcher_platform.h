#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace kelvarn::launcher {

// Everything the launcher reaches outside the process through: the desktop
// shell, HTTP and the program folder. Tests replace the shell and the folder
// and talk HTTP to a local responder.
class LauncherPlatform {
  public:
    virtual ~LauncherPlatform() = default;

    // Opens a document or web address with the desktop, or starts a program.
    virtual void OpenAnyFile(const QString& target) = 0;
    // The folder of the main program and its version file.
    virtual QString programFolder() const = 0;
    // A GET that returns once the reply is complete: the body of a successful
    // reply, empty on any failure (no answer, an error status, the time-out).
    virtual QByteArray getBlocking(const QUrl& url) = 0;
    // A GET that runs in the background; the reply reports its completion
    // with finished(). Null for an unusable address. The caller deletes it
    // when done; it never outlives the platform.
    virtual QNetworkReply* getAsync(const QUrl& url) = 0;
};

// The production platform on Qt.
class QtLauncherPlatform : public LauncherPlatform {
  public:
    static constexpr int kRequestTimeoutMs = 60'000;

    void OpenAnyFile(const QString& target) override;
    // KELVARN_HOME, else the launcher's own folder, where the main program lives.
    QString programFolder() const override;
    QByteArray getBlocking(const QUrl& url) override;
    QNetworkReply* getAsync(const QUrl& url) override;

    // Whether a finished reply carries a body worth using.
    static bool succeeded(const QNetworkReply& reply);

  private:
    QNetworkAccessManager m_network;
};

} // namespace kelvarn::launcher
