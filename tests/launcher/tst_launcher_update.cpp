#include "http_responder.h"
#include "launcher_doubles.h"

#include "common/platform.h"
#include "launcher/frm_update.h"
#include "launcher/program_files.h"
#include "launcher/update_settings.h"
#include "launcher/update_signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kelvarn::launcher;
using namespace kelvarn::launcher::test;

namespace {
const QByteArray kOldProgram = "the installed program";
const QByteArray kInstalled = "2.1.1\r\n";

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
QByteArray programBytes(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 1024) & 0xFF);
    return b;
}
} // namespace

// One program folder with an installed program and version, an update server
// and a launcher window wired to both.
struct Fixture {
    QTemporaryDir dir;
    HttpResponder server;
    RecordingPlatform platform{dir.path()};
    ScriptedLauncherPrompts prompts;
    KeyPair key = *makeKeyPair();
    std::unique_ptr<frmUpdate> form;

    Fixture() {
        writeFile(programPath(), kOldProgram);
        writeFile(versionPath(), kInstalled);
    }

    QString programPath() const { return dir.filePath(QString::fromLatin1(kProgramFileName)); }
    QString downloadPath() const { return dir.filePath(QString::fromLatin1(kDownloadFileName)); }
    QString versionPath() const { return dir.filePath(QString::fromLatin1(kVersionFileName)); }
    QString logUrl() const { return server.baseUrl() + QString::fromLatin1(kRemoteLogPath); }

    void publish(const QByteArray& version, const QByteArray& program, bool contentLength = true) {
        server.set(kRemoteVersionPath, {version});
        server.set(kRemoteProgramPath, {program, contentLength});
        server.set(kRemoteSignaturePath, {*signUpdate(program, key.secretKey)});
        server.set(kRemoteLogPath, {"changes"});
    }

    frmUpdate& load(const QString& serverUrl = {}) {
        const auto settings =
            UpdateSettings::from(serverUrl.isEmpty() ? server.baseUrl() : serverUrl,
                                 QString::fromLatin1(key.publicKey.toHex()));
        form = std::make_unique<frmUpdate>(platform, prompts, settings);
        form->Form_Load();
        return *form;
    }

    bool untouched() const {
        return readFile(programPath()) == kOldProgram && readFile(versionPath()) == kInstalled &&
               !QFileInfo::exists(downloadPath());
    }
};

class TstLauncherUpdate : public QObject {
    Q_OBJECT
  private slots:
    void versionCheck_data();
    void versionCheck();
    void noServer_data();
    void noServer();
    void update_data();
    void update();
    void refusedSignature_data();
    void refusedSignature();
    void unreplaceableProgram();
    void installedCopy_data();
    void installedCopy();
    void closedDuringDownload();
    void failedTransferChangesNothing();
};

void TstLauncherUpdate::versionCheck_data() {
    QTest::addColumn<QByteArray>("installedFile"); // "<none>": no v.txt at all
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<bool>("offered");

    QTest::newRow("same version") << QByteArray("2.1.1\r\n") << QByteArray("2.1.1") << false;
    QTest::newRow("newer minor") << QByteArray("2.1.1\r\n") << QByteArray("2.2.0") << true;
    QTest::newRow("older patch") << QByteArray("2.1.1\r\n") << QByteArray("2.0.9") << false;
    QTest::newRow("10 sorts before 9") << QByteArray("2.9.0\r\n") << QByteArray("2.10.0") << false;
    QTest::newRow("fourth part ignored")
        << QByteArray("2.1.1\r\n") << QByteArray("2.1.1.7") << false;
    QTest::newRow("empty reply") << QByteArray("2.1.1\r\n") << QByteArray() << false;
    QTest::newRow("2 before 2a") << QByteArray("2.1.1\n") << QByteArray("2.1.1a") << true;
    QTest::newRow("reply with line end") << QByteArray("2.1.1\n") << QByteArray("2.1.1\n") << true;
    QTest::newRow("installed lacks a part") << QByteArray("2.1") << QByteArray("2.1.0") << true;
    QTest::newRow("remote lacks a part") << QByteArray("2.1.1") << QByteArray("2.1") << false;
    QTest::newRow("no version file") << QByteArray("<none>") << QByteArray("2.2.0") << true;
    QTest::newRow("empty version file") << QByteArray("") << QByteArray("0.0.1") << true;
}

void TstLauncherUpdate::versionCheck() {
    QFETCH(QByteArray, installedFile);
    QFETCH(QByteArray, remote);
    QFETCH(bool, offered);

    Fixture f;
    if (installedFile == "<none>")
        QFile::remove(f.versionPath());
    else
        writeFile(f.versionPath(), installedFile);
    f.publish(remote, "new program");
    f.prompts.answers = {false}; // Cancel when asked

    frmUpdate& form = f.load();

    QVERIFY(form.hasEnded());
    QVERIFY(!form.windowHandle()); // never shown: no window was ever made for it
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
    QCOMPARE(f.prompts.questions.size(), offered ? 1 : 0);
    if (offered) {
        QCOMPARE(f.prompts.questions[0].title, QStringLiteral("AutoUpdate"));
        QCOMPARE(f.prompts.questions[0].text,
                 QStringLiteral("There is a newer version of Kelvarn available.\r\n"
                                "Would like to download it now?"));
    }
    QCOMPARE(f.server.requested, QList<QByteArray>{kRemoteVersionPath});
    QCOMPARE(readFile(f.programPath()), kOldProgram);
}

void TstLauncherUpdate::noServer_data() {
    QTest::addColumn<QString>("serverUrl");
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString nothingListening = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    QTest::newRow("nothing listening") << nothingListening;
    QTest::newRow("not a web server") << QStringLiteral("ftp://127.0.0.1/");
}

void TstLauncherUpdate::noServer() {
    QFETCH(QString, serverUrl);
    Fixture f;
    frmUpdate& form = f.load(serverUrl);

    QVERIFY(form.hasEnded());
    QVERIFY(!form.windowHandle()); // never shown: no window was ever made for it
    QVERIFY(f.prompts.questions.isEmpty());
    QVERIFY(f.prompts.messages.isEmpty());
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
    QVERIFY(f.untouched());
}

void TstLauncherUpdate::update_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("contentLength");
    QTest::newRow("1024 bytes") << 1024 << true;
    QTest::newRow("3 x 1024 bytes") << 3 * 1024 << true;
    QTest::newRow("3 x 1024 bytes, no length") << 3 * 1024 << false;
    QTest::newRow("not a multiple of 1024") << 100'017 << true;
    QTest::newRow("not a multiple, no length") << 5'000 << false;
}

void TstLauncherUpdate::update() {
    QFETCH(int, size);
    QFETCH(bool, contentLength);

    Fixture f;
    const QByteArray program = programBytes(size);
    f.publish("2.2.0", program, contentLength);
    f.prompts.answers = {true};

    frmUpdate& form = f.load();
    QVERIFY(!form.hasEnded());
    QVERIFY(form.isVisible());
    QCOMPARE(form.lblVersion()->text(), QStringLiteral("2.1.1 > 2.2.0"));
    QTRY_VERIFY_WITH_TIMEOUT(form.hasEnded(), 30'000);

    QVERIFY(f.prompts.messages.isEmpty());
    QCOMPARE(readFile(f.programPath()), program);
    QVERIFY(!QFileInfo::exists(f.downloadPath()));
#ifndef Q_OS_WIN
    QVERIFY(QFileInfo(f.programPath()).isExecutable());
#endif
    QCOMPARE(readInstalledVersion(f.versionPath()), QStringLiteral("2.2.0"));
    // The change log first, then the new program, found current by a second check.
    QCOMPARE(f.platform.opened, (QStringList{f.logUrl(), f.programPath()}));
    QCOMPARE(f.server.requested, (QList<QByteArray>{kRemoteVersionPath, kRemoteProgramPath,
                                                    kRemoteSignaturePath, kRemoteVersionPath}));
    QCOMPARE(form.picBar()->width(), 249);
    QCOMPARE(form.lblVersion()->text(), QStringLiteral("2.2.0"));
}

void TstLauncherUpdate::refusedSignature_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("no signature published") << QStringLiteral("missing");
    QTest::newRow("signature of other bytes") << QStringLiteral("other bytes");
    QTest::newRow("signed with another key") << QStringLiteral("other key");
    QTest::newRow("truncated signature") << QStringLiteral("truncated");
}

void TstLauncherUpdate::refusedSignature() {
    QFETCH(QString, fault);

    Fixture f;
    const QByteArray program = programBytes(4096);
    f.publish("2.2.0", program);
    if (fault == u"missing")
        f.server.remove(kRemoteSignaturePath);
    else if (fault == u"other bytes")
        f.server.set(kRemoteSignaturePath, {*signUpdate(program + "x", f.key.secretKey)});
    else if (fault == u"other key")
        f.server.set(kRemoteSignaturePath, {*signUpdate(program, makeKeyPair()->secretKey)});
    else
        f.server.set(kRemoteSignaturePath, {signUpdate(program, f.key.secretKey)->left(63)});
    f.prompts.answers = {true};

    frmUpdate& form = f.load();
    QTRY_VERIFY_WITH_TIMEOUT(form.hasEnded(), 30'000);

    QVERIFY(f.untouched());
    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages[0].title, QStringLiteral("AutoUpdate"));
    QCOMPARE(f.prompts.messages[0].text, QString::fromLatin1(frmUpdate::kNotVerifiedText));
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
}

void TstLauncherUpdate::unreplaceableProgram() {
#ifdef Q_OS_WIN
    QSKIP("a folder in the program's place is the POSIX stand-in for a running program");
#else
    Fixture f;
    // A rename cannot put a file where a non-empty folder stands.
    QFile::remove(f.programPath());
    QVERIFY(QDir(f.dir.path()).mkdir(QString::fromLatin1(kProgramFileName)));
    const QString inside = QDir(f.programPath()).filePath(QStringLiteral("keep"));
    writeFile(inside, kOldProgram);
    f.publish("2.2.0", programBytes(2048));
    f.prompts.answers = {true};

    frmUpdate& form = f.load();
    QTRY_VERIFY_WITH_TIMEOUT(form.hasEnded(), 30'000);

    QCOMPARE(readFile(inside), kOldProgram);
    QCOMPARE(readFile(f.versionPath()), kInstalled);
    QVERIFY(!QFileInfo::exists(f.downloadPath()));
    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages[0].text, QString::fromLatin1(frmUpdate::kNotInstalledText));
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
#endif
}

void TstLauncherUpdate::installedCopy_data() {
    QTest::addColumn<bool>("readOnly"); // else the installation's marker file
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<bool>("told");

    QTest::newRow("marked, newer published") << false << QByteArray("2.2.0") << true;
    QTest::newRow("marked, same version") << false << QByteArray("2.1.1") << false;
    QTest::newRow("marked, no answer") << false << QByteArray() << false;
    QTest::newRow("read-only, newer published") << true << QByteArray("2.2.0") << true;
}

void TstLauncherUpdate::installedCopy() {
    QFETCH(bool, readOnly);
    QFETCH(QByteArray, remote);
    QFETCH(bool, told);

    Fixture f;
    f.publish(remote, programBytes(2048));
    f.prompts.answers = {true}; // would accept an offer, if one were made
    const QFile::Permissions writable = QFile::permissions(f.dir.path());
    if (readOnly) {
        QVERIFY(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther));
        if (QFileInfo(f.dir.path()).isWritable()) {
            QFile::setPermissions(f.dir.path(), writable);
            QSKIP("this user may write into any folder");
        }
    } else {
        writeFile(f.dir.filePath(QString::fromLatin1(kelvarn::kInstalledMarker)), "installed\n");
    }

    frmUpdate& form = f.load();
    QFile::setPermissions(f.dir.path(), writable);

    QVERIFY(form.hasEnded());
    QVERIFY(!form.windowHandle());
    QVERIFY(f.prompts.questions.isEmpty());
    QVERIFY(f.platform.downloads.isEmpty());
    QVERIFY(!f.server.requested.contains(kRemoteProgramPath));
    QVERIFY(f.untouched());
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
    if (told) {
        QCOMPARE(f.prompts.messages.size(), 1);
        QCOMPARE(f.prompts.messages[0].title, QStringLiteral("AutoUpdate"));
        QCOMPARE(f.prompts.messages[0].text,
                 QString::fromLatin1(frmUpdate::kUpdatesFromPackageText));
    } else {
        QVERIFY(f.prompts.messages.isEmpty());
    }
}

void TstLauncherUpdate::closedDuringDownload() {
    Fixture f;
    f.publish("2.2.0", programBytes(8192));
    f.server.set(kRemoteProgramPath, {programBytes(8192), true, true});
    f.prompts.answers = {true};

    frmUpdate& form = f.load();
    QTRY_VERIFY_WITH_TIMEOUT(f.server.requested.contains(kRemoteProgramPath), 30'000);
    form.close();
    QVERIFY(form.hasEnded());

    // The held reply arrives after the close and must change nothing.
    f.server.release();
    QTRY_COMPARE_WITH_TIMEOUT(f.server.openConnections(), 0, 30'000);
    QCoreApplication::processEvents();

    QVERIFY(f.untouched());
    QVERIFY(f.platform.opened.isEmpty());
    QVERIFY(f.prompts.messages.isEmpty());
}

void TstLauncherUpdate::failedTransferChangesNothing() {
    Fixture f;
    f.publish("2.2.0", programBytes(2048));
    f.server.remove(kRemoteProgramPath); // the program is not there: 404
    f.prompts.answers = {true};

    frmUpdate& form = f.load();
    QCOMPARE(f.platform.downloads.size(), 1);
    QNetworkReply* download = f.platform.downloads[0];
    QVERIFY(download);
    QSignalSpy finished(download, &QNetworkReply::finished);
    QVERIFY(finished.wait(30'000));

    // The window waits with the bar where it was; only closing it remains.
    QVERIFY(!form.hasEnded());
    QVERIFY(form.isVisible());
    QCOMPARE(form.picBar()->width(), 1);
    form.close();
    QVERIFY(f.untouched());
    QVERIFY(f.platform.opened.isEmpty());
    QVERIFY(f.prompts.messages.isEmpty());
}

QTEST_MAIN(TstLauncherUpdate)
#include "tst_launcher_update.moc"
