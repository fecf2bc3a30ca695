#pragma once

#include "common/platform.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

namespace kelvarn::test {

// A Platform that records what it was asked and answers HTTP from a table.
class FakePlatform final : public Platform {
  public:
    QTemporaryDir home;
    int clicks = 0;
    QStringList opened;
    QList<QUrl> requests;

    void playClick() override { ++clicks; }
    void OpenAnyFile(const QString& target) override { opened << target; }
    QString programFolder() const override { return home.path(); }
    void httpGet(const QUrl& url, int, HttpCallback done) override {
        requests << url;
        HttpReply r;
        r.error = QStringLiteral("no server");
        done(r);
    }
};

} // namespace kelvarn::test
