#include "launcher/download_progress.h"
#include "launcher/program_files.h"
#include "launcher/update_settings.h"
#include "launcher/update_signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvarn::launcher;

namespace {
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TstLauncherParts : public QObject {
    Q_OBJECT
  private slots:
    void progress_data();
    void progress();
    void settings_data();
    void settings();
    void signature_data();
    void signature();
    void versionFile_data();
    void versionFile();
    void replaceWithBackup_data();
    void replaceWithBackup();
};

void TstLauncherParts::progress_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("chunks");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("bar");

    QTest::newRow("three full chunks fill exactly") << qint64(3072) << 3 << 83.0 << 249;
    QTest::newRow("two of three") << qint64(3072) << 2 << 83.0 << 166;
    QTest::newRow("step rounded to four decimals") << qint64(100'000) << 1 << 2.5498 << 3;
    QTest::newRow("last partial chunk caps at 249") << qint64(100'000) << 98 << 2.5498 << 249;
    QTest::newRow("tiny total caps at once") << qint64(7) << 1 << 36425.1429 << 249;
    QTest::newRow("many chunks beyond the total") << qint64(1024) << 500 << 249.0 << 249;
    QTest::newRow("no total, no growth") << qint64(0) << 5 << 0.0 << 0;
    QTest::newRow("negative total, no growth") << qint64(-1) << 5 << 0.0 << 0;
}

void TstLauncherParts::progress() {
    QFETCH(qint64, total);
    QFETCH(int, chunks);
    QFETCH(double, step);
    QFETCH(int, bar);

    QCOMPARE(DownloadProgress::stepFor(total), step);
    DownloadProgress p(DownloadProgress::stepFor(total));
    for (int i = 0; i < chunks; ++i) {
        p.advance();
        QVERIFY2(p.barWidth() <= DownloadProgress::kFullWidth, qPrintable(QString::number(i)));
    }
    QCOMPARE(p.barWidth(), bar);
}

void TstLauncherParts::settings_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("versionUrl"); // empty: no usable server
    QTest::addColumn<bool>("keyUsable");

    const QString someKey = QStringLiteral("AB").repeated(32);
    QTest::newRow("defaults") << QString() << QString()
                              << QStringLiteral("https://update.kelvarn.net/Kelvarn/Update/v.txt")
                              << true;
    QTest::newRow("plain http with port, path dropped")
        << QStringLiteral("http://example.org:8080/mirror/?q=1") << someKey
        << QStringLiteral("http://example.org:8080/Kelvarn/Update/v.txt") << true;
    QTest::newRow("scheme in capitals")
        << QStringLiteral(" HTTPS://Example.org ") << someKey
        << QStringLiteral("https://example.org/Kelvarn/Update/v.txt") << true;
    QTest::newRow("not a web scheme")
        << QStringLiteral("ftp://example.org") << someKey << QString() << true;
    QTest::newRow("no scheme") << QStringLiteral("example.org") << someKey << QString() << true;
    QTest::newRow("key too short")
        << QString() << QStringLiteral("abcd")
        << QStringLiteral("https://update.kelvarn.net/Kelvarn/Update/v.txt") << false;
    QTest::newRow("key not hex") << QString() << QStringLiteral("zz").repeated(32)
                                 << QStringLiteral(
                                        "https://update.kelvarn.net/Kelvarn/Update/v.txt")
                                 << false;
}

void TstLauncherParts::settings() {
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, versionUrl);
    QFETCH(bool, keyUsable);

    const UpdateSettings s = UpdateSettings::from(url, key);
    QCOMPARE(s.url(QString::fromLatin1(kRemoteVersionPath)).toString(), versionUrl);
    QCOMPARE(s.publicKey.size() == kPublicKeyBytes, keyUsable);
}

void TstLauncherParts::signature_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("holds");
    QTest::newRow("as signed") << QString() << true;
    QTest::newRow("one byte changed") << QStringLiteral("byte") << false;
    QTest::newRow("one byte added") << QStringLiteral("longer") << false;
    QTest::newRow("another key") << QStringLiteral("key") << false;
    QTest::newRow("no signature") << QStringLiteral("empty") << false;
    QTest::newRow("no key") << QStringLiteral("no key") << false;
}

void TstLauncherParts::signature() {
    QFETCH(QString, fault);
    QFETCH(bool, holds);

    const KeyPair pair = *makeKeyPair();
    QByteArray program(5000, 'k');
    QByteArray signature = *signUpdate(program, pair.secretKey);
    QByteArray key = pair.publicKey;
    if (fault == u"byte")
        program[4999] = 'K';
    else if (fault == u"longer")
        program += '\0';
    else if (fault == u"key")
        key = makeKeyPair()->publicKey;
    else if (fault == u"empty")
        signature.clear();
    else if (fault == u"no key")
        key.clear();
    QCOMPARE(verifyUpdate(program, signature, key), holds);
    // The key travels as hex and comes back the same.
    QCOMPARE(parseKeyHex(QString::fromLatin1(pair.publicKey.toHex()), kPublicKeyBytes),
             std::optional<QByteArray>(pair.publicKey));
}

void TstLauncherParts::versionFile_data() {
    QTest::addColumn<QByteArray>("content"); // "<none>": no file
    QTest::addColumn<QString>("version");
    QTest::newRow("CR LF") << QByteArray("2.1.1\r\nnotes") << QStringLiteral("2.1.1");
    QTest::newRow("LF") << QByteArray("2.1.1\n") << QStringLiteral("2.1.1");
    QTest::newRow("CR alone") << QByteArray("2.1.1\r3.0.0") << QStringLiteral("2.1.1");
    QTest::newRow("no line end") << QByteArray("2.1.1") << QStringLiteral("2.1.1");
    QTest::newRow("blanks kept") << QByteArray(" 2.1.1 \n") << QStringLiteral(" 2.1.1 ");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("missing") << QByteArray("<none>") << QString();
}

void TstLauncherParts::versionFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, version);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.txt"));
    if (content != "<none>")
        writeFile(path, content);
    QCOMPARE(readInstalledVersion(path), version);

    // Whatever was there, a written version is read back as written.
    QVERIFY(writeInstalledVersion(path, QStringLiteral("2.2.0")));
    QCOMPARE(readInstalledVersion(path), QStringLiteral("2.2.0"));
}

void TstLauncherParts::replaceWithBackup_data() {
    QTest::addColumn<bool>("hasTarget");
    QTest::addColumn<bool>("staleBackup");
    QTest::addColumn<bool>("hasNew");
    QTest::addColumn<bool>("newStuck"); // the new file refuses to move
    QTest::addColumn<bool>("replaced");
    QTest::newRow("over the old program") << true << false << true << false << true;
    QTest::newRow("no program yet") << false << false << true << false << true;
    QTest::newRow("backup left from before") << true << true << true << false << true;
    QTest::newRow("new file gone") << true << false << false << false << false;
    QTest::newRow("new file stuck: old restored") << true << false << true << true << false;
}

void TstLauncherParts::replaceWithBackup() {
    QFETCH(bool, hasTarget);
    QFETCH(bool, staleBackup);
    QFETCH(bool, hasNew);
    QFETCH(bool, newStuck);
    QFETCH(bool, replaced);

    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Kelvarn.exe"));
    const QString from = dir.filePath(QStringLiteral("Kelvarn(1).exe"));
    const QString backup = dir.filePath(QStringLiteral("Kelvarn.exe.old"));
    if (hasTarget)
        writeFile(target, "old");
    if (staleBackup)
        writeFile(backup, "older");
    if (hasNew)
        writeFile(from, "new");

    const RenameFile rename =
        newStuck
            ? +[](const QString& a,
                  const QString&
                      b) { return !a.endsWith(QStringLiteral("(1).exe")) && QFile::rename(a, b); }
            : &renameFile;
    QCOMPARE(kelvarn::launcher::replaceWithBackup(from, target, backup, rename), replaced);
    QCOMPARE(readFile(target), replaced ? QByteArray("new") : QByteArray("old"));
    QCOMPARE(QFileInfo::exists(from), newStuck);
    QVERIFY(!QFileInfo::exists(backup));
}

QTEST_MAIN(TstLauncherParts)
#include "tst_launcher_parts.moc"
