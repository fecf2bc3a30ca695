/*
 * Unit tests for the launcher's separate pieces, each one checked on its own without a server. The
 * pieces are the download bar arithmetic, version text parsing, signed release statements, the
 * program digest, folder choice from the environment, server settings, update signatures, the
 * installed-version file and replacing the program with a backup. Each `_data` slot builds a table
 * of rows, and QTest runs the slot of the same name once per row, reading the columns back with
 * QFETCH. The file tests work only inside a fresh QTemporaryDir, which is deleted when the slot
 * returns.
 */
#include "launcher/download_progress.h"
#include "launcher/launcher_platform.h"
#include "launcher/program_files.h"
#include "launcher/release_statement.h"
#include "launcher/update_settings.h"
#include "launcher/update_signature.h"
#include "launcher/version_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvarn::launcher;

namespace {
// A file that cannot be opened reads as the text `<missing>`, so comparing a missing file against
// expected content fails with a readable value instead of an empty one.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Opening with WriteOnly creates the file or truncates an existing one, so the bytes written
// replace anything that was there.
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
    void progressByBytes_data();
    void progressByBytes();
    void parseVersion_data();
    void parseVersion();
    void releaseStatement_data();
    void releaseStatement();
    void programDigest();
    void programFolder_data();
    void programFolder();
    void settings_data();
    void settings();
    void signature_data();
    void signature();
    void versionFile_data();
    void versionFile();
    void replaceWithBackup_data();
    void replaceWithBackup();
};

// From the rows, the step is 249 × 1024 / total, rounded to four decimals: 3072 bytes gives 83.0,
// and 100 000 gives 2.54976, stored as 2.5498. The bar grows by one step per 1024-byte chunk and
// never passes the full width of 249.
void TstLauncherParts::progress_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("chunks");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("bar");

    QTest::newRow("three full chunks fill exactly") << qint64(3072) << 3 << 83.0 << 249;
    QTest::newRow("two of three") << qint64(3072) << 2 << 83.0 << 166;
    // One chunk of 2.5498 is expected to show as 3, so the width is not simply the step cut down
    // to a whole number.
    QTest::newRow("step rounded to four decimals") << qint64(100'000) << 1 << 2.5498 << 3;
    // 100 000 bytes are 97.66 chunks, so 98 arrive, and 98 × 2.5498 = 249.88 is held at 249.
    QTest::newRow("last partial chunk caps at 249") << qint64(100'000) << 98 << 2.5498 << 249;
    // 249 × 1024 / 7 = 36 425.142857…, so the step is 36 425.1429 and a single chunk fills the
    // bar.
    QTest::newRow("tiny total caps at once") << qint64(7) << 1 << 36425.1429 << 249;
    QTest::newRow("many chunks beyond the total") << qint64(1024) << 500 << 249.0 << 249;
    // A total of zero or less gives a step of 0, so any number of chunks leaves the bar empty
    // instead of dividing by zero.
    QTest::newRow("no total, no growth") << qint64(0) << 5 << 0.0 << 0;
    QTest::newRow("negative total, no growth") << qint64(-1) << 5 << 0.0 << 0;
}

void TstLauncherParts::progress() {
    QFETCH(qint64, total);
    QFETCH(int, chunks);
    QFETCH(double, step);
    QFETCH(int, bar);

    // Checks stepFor on its own before the same value drives the bar, so a wrong step and a wrong
    // width show up as different failures.
    QCOMPARE(DownloadProgress::stepFor(total), step);
    DownloadProgress p(DownloadProgress::stepFor(total));
    for (int i = 0; i < chunks; ++i) {
        p.advance();
        // Checked after every chunk, not only at the end, so an overshoot that is later capped
        // still fails; the message names the chunk index.
        QVERIFY2(p.barWidth() <= DownloadProgress::kFullWidth, qPrintable(QString::number(i)));
    }
    QCOMPARE(p.barWidth(), bar);
}

// advanceTo takes the byte count already on disk, and the bar counts each 1024-byte chunk that has
// begun, whatever the sizes of the pieces that arrive.
void TstLauncherParts::progressByBytes_data() {
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QList<qint64>>("arrivals"); // bytes on the disk after each arrival
    QTest::addColumn<int>("bar");

    // Pieces of any size move the bar as 1024-byte chunks would.
    QTest::newRow("one piece of three chunks") << qint64(3072) << QList<qint64>{3072} << 249;
    // Bytes 1, 100 and 1024 all lie in the first chunk, so the bar shows one step (83) and not
    // three.
    QTest::newRow("part-chunks count once each")
        << qint64(3072) << QList<qint64>{1, 100, 1024} << 83;
    QTest::newRow("second chunk begun") << qint64(3072) << QList<qint64>{1025} << 166;
    // A second report of the same byte count adds nothing, so repeated progress signals cannot
    // push the bar ahead.
    QTest::newRow("the same bytes twice") << qint64(3072) << QList<qint64>{1024, 1024} << 83;
    // The step for 102 400 bytes is 2.49. At 51 200 bytes exactly 50 chunks have begun, and the
    // row expects 124 for that.
    QTest::newRow("half of 100 KiB") << qint64(102'400) << QList<qint64>{10'000, 51'200} << 124;
    QTest::newRow("last part-chunk fills") << qint64(100'000) << QList<qint64>{100'000} << 249;
}

void TstLauncherParts::progressByBytes() {
    QFETCH(qint64, total);
    QFETCH(QList<qint64>, arrivals);
    QFETCH(int, bar);

    DownloadProgress p(DownloadProgress::stepFor(total));
    // Each value is a running total and not an increment, as the column comment says.
    for (qint64 bytes : arrivals)
        p.advanceTo(bytes);
    QCOMPARE(p.barWidth(), bar);
}

// An accepted version is one line of dot-separated parts made of ASCII letters and digits, with
// blanks and line ends trimmed only at the outside and at most kMaxVersionChars long. Anything
// else yields no version.
void TstLauncherParts::parseVersion_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("version"); // empty: no version

    QTest::newRow("plain") << QByteArray("2.2.0") << QStringLiteral("2.2.0");
    QTest::newRow("line end") << QByteArray("2.2.0\n") << QStringLiteral("2.2.0");
    QTest::newRow("CR LF and blanks") << QByteArray(" \t2.2.0 \r\n") << QStringLiteral("2.2.0");
    QTest::newRow("letters") << QByteArray("2.1.1a") << QStringLiteral("2.1.1a");
    QTest::newRow("one part") << QByteArray("7") << QStringLiteral("7");
    // The limit is tested on both sides: exactly kMaxVersionChars is accepted, and one more
    // character is refused.
    QTest::newRow("longest") << QByteArray(kMaxVersionChars, '1')
                             << QString(kMaxVersionChars, QLatin1Char('1'));
    QTest::newRow("one too long") << QByteArray(kMaxVersionChars + 1, '1') << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("blanks only") << QByteArray(" \r\n") << QString();
    QTest::newRow("HTML") << QByteArray("<html>2.2.0</html>") << QString();
    QTest::newRow("two lines") << QByteArray("2.2.0\n2.3.0") << QString();
    QTest::newRow("blank inside") << QByteArray("2.2 .0") << QString();
    QTest::newRow("leading dot") << QByteArray(".2.2") << QString();
    QTest::newRow("trailing dot") << QByteArray("2.2.") << QString();
    QTest::newRow("empty part") << QByteArray("2..2") << QString();
    QTest::newRow("dash") << QByteArray("2.2.0-rc1") << QString();
    // The explicit length 6 keeps the embedded NUL in the array; without it the constructor would
    // stop at the NUL and test "2.2".
    QTest::newRow("NUL") << QByteArray("2.2\0.0", 6) << QString();
    QTest::newRow("8-bit letter") << QByteArray("2.2.\xe9") << QString();
}

void TstLauncherParts::parseVersion() {
    QFETCH(QByteArray, text);
    QFETCH(QString, version);
    const auto parsed = kelvarn::launcher::parseVersion(text);
    // value_or maps "no version" to an empty string, and the next line checks that an empty
    // expectation really means no value and not an empty one.
    QCOMPARE(parsed.value_or(QString()), version);
    QCOMPARE(parsed.has_value(), !version.isEmpty());
}

// An edit is either a keyword (chop, upper, cut, key, empty) or a `from=to` pair that replaces
// text inside the signed file. An empty edit leaves the file as signed.
void TstLauncherParts::releaseStatement_data() {
    QTest::addColumn<QByteArray>("edit"); // how the well-signed file is changed
    QTest::addColumn<bool>("holds");

    QTest::newRow("as signed") << QByteArray() << true;
    QTest::newRow("without the last line end") << QByteArray("chop") << true;
    QTest::newRow("other version") << QByteArray("version 2.2.0=version 2.2.1") << false;
    QTest::newRow("other size") << QByteArray("size 5000=size 5001") << false;
    QTest::newRow("size with a leading zero") << QByteArray("size 5000=size 05000") << false;
    // The pair replaces the version line with one that has a trailing blank, so the statement's
    // text must match byte for byte and is not trimmed.
    QTest::newRow("blank after the version") << QByteArray("2.2.0\n=2.2.0 \n") << false;
    QTest::newRow("CR LF line ends") << QByteArray("\n=\r\n") << false;
    QTest::newRow("heading missing") << QByteArray("Kelvarn release\n=") << false;
    QTest::newRow("a line added") << QByteArray("size=note x\nsize") << false;
    QTest::newRow("digest in capitals") << QByteArray("upper") << false;
    QTest::newRow("signature cut short") << QByteArray("cut") << false;
    QTest::newRow("another key") << QByteArray("key") << false;
    QTest::newRow("empty") << QByteArray("empty") << false;
}

// Every row signs afresh with a new key pair. The statement's digest is 32 bytes of 0xab, whose
// hex text in the file is a run of "abab".
void TstLauncherParts::releaseStatement() {
    QFETCH(QByteArray, edit);
    QFETCH(bool, holds);

    const KeyPair pair = *makeKeyPair();
    const ReleaseStatement statement{QStringLiteral("2.2.0"), 5000, QByteArray(32, '\xab')};
    QByteArray file = *signRelease(statement, pair.secretKey);
    QByteArray key = pair.publicKey;
    // Only the final line end is removed; the row expects the signature to verify without it.
    if (edit == "chop") {
        file.chop(1);
    } else if (edit == "upper") {
        // Only the hex letters change case; the digest value is the same, yet the file must be
        // refused.
        file.replace("abab", "ABAB");
    } else if (edit == "cut") {
        // Three bytes off the end cut into the signature itself, since one byte alone is an
        // optional line end.
        file.chop(3);
    } else if (edit == "key") {
        // A second key pair makes a valid signature that does not belong to the key being checked.
        key = makeKeyPair()->publicKey;
    } else if (edit == "empty") {
        file.clear();
    } else if (!edit.isEmpty()) {
        // A pair edit splits on '=' into search text and replacement. The check below makes sure
        // the search text occurs, so a refusal cannot come from an edit that changed nothing.
        const QList<QByteArray> change = edit.split('=');
        QVERIFY(file.contains(change[0]));
        file.replace(change[0], change[1]);
    }

    // When the file holds, the parsed statement must equal the one that was signed, field by
    // field.
    const auto verified = verifyRelease(file, key);
    QCOMPARE(verified.has_value(), holds);
    if (holds)
        QCOMPARE(*verified, statement);
}

// "abc" is the standard SHA-256 test vector. Feeding it as "a" then "bc" checks that add()
// continues one running hash and does not restart it.
void TstLauncherParts::programDigest() {
    // SHA-256 of "abc", fed in two pieces.
    ProgramDigest digest;
    digest.add("a");
    digest.add("bc");
    QCOMPARE(digest.finish().toHex(),
             QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

// An empty string sets the variable to an empty value. The program folder comes from
// KELVARN_PROGRAM_DIR when that is set; otherwise it is the test binary's own folder.
void TstLauncherParts::programFolder_data() {
    QTest::addColumn<QString>("home");       // KELVARN_HOME
    QTest::addColumn<QString>("programDir"); // KELVARN_PROGRAM_DIR
    QTest::addColumn<bool>("ownFolder");     // else programDir

    // KELVARN_HOME is the main program's folder for saved boards, not where
    // the launcher finds the program.
    QTest::newRow("nothing set") << QString() << QString() << true;
    QTest::newRow("boards folder set") << QStringLiteral("/tmp/boards") << QString() << true;
    QTest::newRow("program folder set") << QString() << QStringLiteral("/tmp/kelvarn") << false;
    QTest::newRow("both set") << QStringLiteral("/tmp/boards") << QStringLiteral("/tmp/kelvarn")
                              << false;
}

void TstLauncherParts::programFolder() {
    QFETCH(QString, home);
    QFETCH(QString, programDir);
    QFETCH(bool, ownFolder);

    // The old values are saved and put back right after both folders are read, so later slots see
    // the environment they started with.
    const QByteArray savedHome = qgetenv("KELVARN_HOME");
    const QByteArray savedDir = qgetenv("KELVARN_PROGRAM_DIR");
    qputenv("KELVARN_HOME", home.toLocal8Bit());
    qputenv("KELVARN_PROGRAM_DIR", programDir.toLocal8Bit());
    const QtLauncherPlatform platform;
    const QString folder = platform.programFolder();
    const QString launcher = platform.launcherFolder();
    qputenv("KELVARN_HOME", savedHome);
    qputenv("KELVARN_PROGRAM_DIR", savedDir);

    // The launcher folder is compared against the same application folder in every row, whichever
    // variables are set.
    QCOMPARE(folder, ownFolder ? QCoreApplication::applicationDirPath() : programDir);
    // The launcher's own folder, whatever the environment says.
    QCOMPARE(launcher, QCoreApplication::applicationDirPath());
}

// A blank server URL falls back to the default server. Scheme and host are normalised, the path
// and query are replaced by the version path, and a key is usable only if it decodes to
// kPublicKeyBytes bytes.
void TstLauncherParts::settings_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("versionUrl"); // empty: no usable server
    QTest::addColumn<bool>("keyUsable");

    // 64 hex characters, which decode to 32 bytes; the rows expect that to be a usable key.
    const QString someKey = QStringLiteral("AB").repeated(32);
    // An empty key is expected to give a usable key of full size, so a blank setting falls back to
    // a built-in key.
    QTest::newRow("defaults") << QString() << QString()
                              << QStringLiteral("https://update.kelvarn.net/Kelvarn/Update/v.txt")
                              << true;
    // Port and scheme are kept; "/mirror/?q=1" is dropped in favour of the fixed remote path.
    QTest::newRow("plain http with port, path dropped")
        << QStringLiteral("http://example.org:8080/mirror/?q=1") << someKey
        << QStringLiteral("http://example.org:8080/Kelvarn/Update/v.txt") << true;
    // Blanks around the URL are trimmed, and both scheme and host come out in lower case.
    QTest::newRow("scheme in capitals")
        << QStringLiteral(" HTTPS://Example.org ") << someKey
        << QStringLiteral("https://example.org/Kelvarn/Update/v.txt") << true;
    // Only http and https are usable. Anything else gives an empty version URL while the key stays
    // usable.
    QTest::newRow("not a web scheme")
        << QStringLiteral("ftp://example.org") << someKey << QString() << true;
    QTest::newRow("no scheme") << QStringLiteral("example.org") << someKey << QString() << true;
    // A short or non-hex key does not reach full size, yet the server URL is still the default.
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
    // url() joins the server with a remote path; kRemoteVersionPath is the one the rows expect.
    QCOMPARE(s.url(QString::fromLatin1(kRemoteVersionPath)).toString(), versionUrl);
    QCOMPARE(s.publicKey.size() == kPublicKeyBytes, keyUsable);
}

// A bare signature over the program bytes must fail on any change to the bytes, the signature or
// the key, including an empty signature or an empty key.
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
    // Index 4999 is the last of the 5000 bytes, so the change lands at the very end of the data.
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
    // One call covers every row: only the untouched case may verify.
    QCOMPARE(verifyUpdate(program, signature, key), holds);
    // The key travels as hex and comes back the same.
    QCOMPARE(parseKeyHex(QString::fromLatin1(pair.publicKey.toHex()), kPublicKeyBytes),
             std::optional<QByteArray>(pair.publicKey));
}

// Only the first line is read. It may end in LF, CR LF or a bare CR, blanks are trimmed, and it
// must then pass the same version rules as above.
void TstLauncherParts::versionFile_data() {
    QTest::addColumn<QByteArray>("content"); // "<none>": no file
    QTest::addColumn<QString>("version");    // empty: no version
    QTest::newRow("CR LF") << QByteArray("2.1.1\r\nnotes") << QStringLiteral("2.1.1");
    QTest::newRow("LF") << QByteArray("2.1.1\n") << QStringLiteral("2.1.1");
    QTest::newRow("CR alone") << QByteArray("2.1.1\r3.0.0") << QStringLiteral("2.1.1");
    QTest::newRow("no line end") << QByteArray("2.1.1") << QStringLiteral("2.1.1");
    QTest::newRow("blanks trimmed") << QByteArray(" 2.1.1 \n") << QStringLiteral("2.1.1");
    QTest::newRow("not a version") << QByteArray("<html>\n") << QString();
    // A 1 MiB first line with no line end must be refused, whether by length or by the version
    // limit.
    QTest::newRow("huge first line") << QByteArray(1 << 20, '1') << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("missing") << QByteArray("<none>") << QString();
}

void TstLauncherParts::versionFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, version);

    // Each row gets its own folder, so the "missing" row really has no file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.txt"));
    if (content != "<none>")
        writeFile(path, content);
    QCOMPARE(readInstalledVersion(path).value_or(QString()), version);

    // Whatever was there, a written version is one line, read back as written.
    QVERIFY(writeInstalledVersion(path, QStringLiteral("2.2.0")));
    // The file holds exactly the version and one LF, with no CR and nothing left from a longer
    // earlier file.
    QCOMPARE(readFile(path), QByteArray("2.2.0\n"));
    QCOMPARE(readInstalledVersion(path), std::optional<QString>(QStringLiteral("2.2.0")));
}

// hasTarget and staleBackup set up the old program and a leftover backup; hasNew provides the
// downloaded file; newStuck makes the rename of the new file fail. Whatever the outcome, no backup
// may be left behind.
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
    // The old program is first moved aside; when the new one cannot follow it, the old one must be
    // moved back into place.
    QTest::newRow("new file stuck: old restored") << true << false << true << true << false;
}

// Names follow a downloaded copy beside the program: the target, the new file with "(1)" and a
// ".old" backup, all in one temporary folder.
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

    // The lambda refuses any source ending in "(1).exe", which is the new file, while letting the
    // backup moves through. The unary + turns it into a plain function pointer so both branches of
    // the conditional have the same type as renameFile.
    const RenameFile rename =
        newStuck
            ? +[](const QString& a,
                  const QString&
                      b) { return !a.endsWith(QStringLiteral("(1).exe")) && QFile::rename(a, b); }
            : &renameFile;
    QCOMPARE(kelvarn::launcher::replaceWithBackup(from, target, backup, rename), replaced);
    // A missing target reads as `<missing>`, so a failed run that also lost the old program fails
    // here.
    QCOMPARE(readFile(target), replaced ? QByteArray("new") : QByteArray("old"));
    // The new file stays only when it could not be moved. The next line requires the backup to be
    // gone in every row, stale or fresh.
    QCOMPARE(QFileInfo::exists(from), newStuck);
    QVERIFY(!QFileInfo::exists(backup));
}

// QTEST_MAIN builds the application object, which the programFolder test relies on for
// applicationDirPath.
QTEST_MAIN(TstLauncherParts)
#include "tst_launcher_parts.moc"
