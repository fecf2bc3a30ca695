#pragma once

#include "launcher/launcher_platform.h"
#include "launcher/launcher_prompts.h"

#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QStringList>
#include <deque>

namespace kelvarn::launcher::test {

// The real HTTP client, but the desktop shell only records what it was asked
// to open or start, and the folders are the test's own: the launcher runs
// from the program folder unless told otherwise.
class RecordingPlatform final : public QtLauncherPlatform {
  public:
    explicit RecordingPlatform(QString folder) : m_folder(std::move(folder)) {}

    QStringList opened;
    QList<QPointer<QNetworkReply>> downloads;
    QString launcherFolderOverride;

    void OpenAnyFile(const QString& target) override { opened.append(target); }
    QString programFolder() const override { return m_folder; }
    QString launcherFolder() const override {
        return launcherFolderOverride.isEmpty() ? m_folder : launcherFolderOverride;
    }
    QNetworkReply* getAsync(const QUrl& url, int stallMs) override {
        QNetworkReply* reply = QtLauncherPlatform::getAsync(url, stallMs);
        downloads.append(reply);
        return reply;
    }

  private:
    QString m_folder;
};

// Records every box and answers questions from a queue; an unscripted
// question is cancelled.
class ScriptedLauncherPrompts final : public LauncherPrompts {
  public:
    struct Shown {
        QString title;
        QString text;
    };
    QList<Shown> messages;
    QList<Shown> questions;
    std::deque<bool> answers;

    void message(const QString& title, const QString& text) override {
        messages.append({title, text});
    }
    bool askOkCancel(const QString& title, const QString& text) override {
        questions.append({title, text});
        if (answers.empty())
            return false;
        const bool ok = answers.front();
        answers.pop_front();
        return ok;
    }
};

} // namespace kelvarn::launcher::test
