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
    // The program folder: KELVARN_HOME, else the executable's folder when
    // writable, else the per-user data folder.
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

} // namespace kelvarn
