/*
 * End-to-end tests of the update window against a local HTTP server, a platform double that
 * records what is opened and downloaded, and a prompt double that gives scripted answers. Fixture
 * lays out a temporary program folder with an old program and version file; publish puts a
 * version, a program, a signed release statement and a change log on the server; load builds the
 * settings, creates the window and calls Form_Load. Each test then changes the served resources or
 * limits before load and checks afterwards which questions and messages appeared, which paths were
 * requested and opened, and what the program folder holds.
 */
#include "http_responder.h"
#include "launcher_doubles.h"

#include "common/platform.h"
#include "launcher/download_progress.h"
#include "launcher/frm_update.h"
#include "launcher/program_files.h"
#include "launcher/release_statement.h"
#include "launcher/update_settings.h"
#include "launcher/update_signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kelvarn::launcher;
using namespace kelvarn::launcher::test;

namespace {
// The installed version is written with CR LF, so every check reads it through the line-end
// trimming.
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
// Each byte depends on its position and on its 1024-byte block number, so a lost, repeated or
// misplaced chunk changes the content and cannot pass a byte comparison.
QByteArray programBytes(int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 1024) & 0xFF);
    return b;
}
// A release statement for exactly these bytes: the version, the byte count and the ProgramDigest
// over the whole program.
ReleaseStatement statementOf(const QString& version, const QByteArray& program) {
    ProgramDigest digest;
    digest.add(program);
    return {version, program.size(), digest.finish()};
}
// Fills the placeholder in the window's "not downloaded" text with a reason constant, the same way
// the window is expected to build its message.
QString notDownloaded(const char* reason) {
    return QString::fromLatin1(frmUpdate::kNotDownloadedText).arg(QString::fromLatin1(reason));
}
} // namespace

// One program folder with an installed program and version, an update server
// and a launcher window wired to both.
struct Fixture {
    // Members are built in declaration order, so the folder exists before the platform is given
    // its path, and a fresh key pair is made for every fixture.
    QTemporaryDir dir;
    HttpResponder server;
    RecordingPlatform platform{dir.path()};
    ScriptedLauncherPrompts prompts;
    KeyPair key = *makeKeyPair();
    UpdateLimits limits;
    // Declared last, so it is destroyed first, before the server, platform and prompts it was
    // built with.
    std::unique_ptr<frmUpdate> form;

    // Every test starts from a folder that untouched() accepts; tests that need something else
    // overwrite these files afterwards.
    Fixture() {
        writeFile(programPath(), kOldProgram);
        writeFile(versionPath(), kInstalled);
    }

    QString programPath() const { return dir.filePath(QString::fromLatin1(kProgramFileName)); }
    QString downloadPath() const { return dir.filePath(QString::fromLatin1(kDownloadFileName)); }
    QString versionPath() const { return dir.filePath(QString::fromLatin1(kVersionFileName)); }
    QString logUrl() const { return server.baseUrl() + QString::fromLatin1(kRemoteLogPath); }

    // The version text as the server says it, the program, and the release
    // statement for them signed with the test's key.
    void publish(const QByteArray& version, const QByteArray& program, bool contentLength = true) {
        server.set(kRemoteVersionPath, {version});
        server.set(kRemoteProgramPath, {program, contentLength});
        // The statement is signed for the trimmed version, so a version published as "2.2.0\n" or
        // "2.2.0\r\n" still matches it.
        signRelease(QString::fromLatin1(version.trimmed()), program);
        server.set(kRemoteLogPath, {"changes"});
    }
    // Replaces only the release statement, which lets a test sign the real program as some other
    // version.
    void signRelease(const QString& version, const QByteArray& program) {
        server.set(kRemoteReleasePath,
                   {*kelvarn::launcher::signRelease(statementOf(version, program), key.secretKey)});
    }

    // An empty argument points the window at the local server. The public key travels as hex, as
    // it would in the settings.
    frmUpdate& load(const QString& serverUrl = {}) {
        auto settings = UpdateSettings::from(serverUrl.isEmpty() ? server.baseUrl() : serverUrl,
                                             QString::fromLatin1(key.publicKey.toHex()));
        // Limits are copied in before the window exists, so a test must change f.limits before
        // calling load.
        settings.limits = limits;
        // Calling load again replaces the earlier window and destroys it, which the second start
        // in update() relies on.
        form = std::make_unique<frmUpdate>(platform, prompts, settings);
        form->Form_Load();
        return *form;
    }

    // True only if the old program and version file are unchanged byte for byte and no partial
    // download is left beside them.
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
    void slowVersionCheck();
    void noServer_data();
    void noServer();
    void update_data();
    void update();
    void barFollowsBytes();
    void refusedRelease_data();
    void refusedRelease();
    void failedDownload_data();
    void failedDownload();
    void unreplaceableProgram();
    void installedCopy_data();
    void installedCopy();
    void closedDuringDownload();
};

// The rows expect version parts to compare as numbers of any length with leading zeros ignored.
// Only the first three parts count, a missing part ranks below any present one, and a part with
// letters after its digits ranks above the bare number. Anything that is not one clean version
// line counts as no answer, and no answer never offers an update.
void TstLauncherUpdate::versionCheck_data() {
    QTest::addColumn<QByteArray>("installedFile"); // "<none>": no v.txt at all
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<bool>("offered");

    // kOwnVersion is the launcher's own version, used as the installed version when the version
    // file is missing, empty or unreadable.
    const QByteArray own(kOwnVersion);
    QTest::newRow("same version") << QByteArray("2.1.1\r\n") << QByteArray("2.1.1") << false;
    QTest::newRow("newer minor") << QByteArray("2.1.1\r\n") << QByteArray("2.2.0") << true;
    QTest::newRow("older patch") << QByteArray("2.1.1\r\n") << QByteArray("2.0.9") << false;
    // Parts of digits are numbers, of any length.
    QTest::newRow("2.10 after 2.9") << QByteArray("2.9.0\r\n") << QByteArray("2.10.0") << true;
    QTest::newRow("2.9 before 2.10") << QByteArray("2.10.0\n") << QByteArray("2.9.0") << false;
    QTest::newRow("10 after 9.9.9") << QByteArray("9.9.9\n") << QByteArray("10.0") << true;
    QTest::newRow("9.9.9 before 10") << QByteArray("10.0\n") << QByteArray("9.9.9") << false;
    // 010 reads as 10, which is greater than 9, so this is an offer.
    QTest::newRow("leading zero ignored") << QByteArray("2.9.0\n") << QByteArray("2.010.0") << true;
    // More digits than any integer type holds, so the parts must be compared as digit strings and
    // not converted.
    QTest::newRow("longer than any integer") << QByteArray("2.99999999999999999999.0\n")
                                             << QByteArray("2.100000000000000000000.0") << true;
    QTest::newRow("digits within a part")
        << QByteArray("2.1.9a\n") << QByteArray("2.1.10a") << true;
    QTest::newRow("fourth part ignored")
        << QByteArray("2.1.1\r\n") << QByteArray("2.1.1.7") << false;
    QTest::newRow("empty reply") << QByteArray("2.1.1\r\n") << QByteArray() << false;
    QTest::newRow("2 before 2a") << QByteArray("2.1.1\n") << QByteArray("2.1.1a") << true;
    // An installed "2.1" ranks below "2.1.0", so the offer is made.
    QTest::newRow("installed lacks a part") << QByteArray("2.1") << QByteArray("2.1.0") << true;
    QTest::newRow("remote lacks a part") << QByteArray("2.1.1") << QByteArray("2.1") << false;
    // What editors and `echo` write: the line end is no part of the version.
    QTest::newRow("same version with line end")
        << QByteArray("2.2.0\n") << QByteArray("2.2.0\n") << false;
    QTest::newRow("same version, CR LF and blanks")
        << QByteArray("2.2.0") << QByteArray(" 2.2.0 \r\n") << false;
    QTest::newRow("newer version with line end")
        << QByteArray("2.1.1\n") << QByteArray("2.2.0\n") << true;
    // Replies that are no version at all are no answer.
    QTest::newRow("HTML error page")
        << QByteArray("2.1.1\n")
        << QByteArray("<!DOCTYPE html>\n<html><body><h1>502 Bad Gateway</h1></body></html>\n")
        << false;
    QTest::newRow("body of megabytes")
        << QByteArray("2.1.1\n") << QByteArray(4 << 20, '9') << false;
    QTest::newRow("two lines") << QByteArray("2.1.1\n") << QByteArray("2.2.0\n2.3.0\n") << false;
    QTest::newRow("empty part") << QByteArray("2.1.1\n") << QByteArray("2..3") << false;
    // A build without a version file knows its own version.
    QTest::newRow("no version file, newer published")
        << QByteArray("<none>") << QByteArray("9.0.0") << true;
    QTest::newRow("no version file, own version published") << QByteArray("<none>") << own << false;
    // An empty file falls back to the own version, which is then equal to the published one, so
    // nothing is offered.
    QTest::newRow("empty version file") << QByteArray("") << own + '\n' << false;
    QTest::newRow("version file without a version") << QByteArray("<html>\n") << own << false;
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
    // The one answer declines the offer, so an offered row still ends at once without downloading.
    f.prompts.answers = {false}; // Cancel when asked

    frmUpdate& form = f.load();

    QVERIFY(form.hasEnded());
    // Rows that never ask must end without creating a native window, so the user sees nothing but
    // the program starting.
    QVERIFY(!form.windowHandle()); // never shown: no window was ever made for it
    // Whatever the check decides, the installed program is opened exactly once.
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
    QCOMPARE(f.prompts.questions.size(), offered ? 1 : 0);
    QVERIFY(f.prompts.messages.isEmpty());
    if (offered) {
        QCOMPARE(f.prompts.questions[0].title, QStringLiteral("AutoUpdate"));
        QCOMPARE(f.prompts.questions[0].text,
                 QStringLiteral("There is a newer version of Kelvarn available.\r\n"
                                "Would like to download it now?"));
    }
    // Only the version is fetched: no release statement or program is requested before the offer
    // is accepted.
    QCOMPARE(f.server.requested, QList<QByteArray>{kRemoteVersionPath});
    QCOMPARE(readFile(f.programPath()), kOldProgram);
}

void TstLauncherUpdate::slowVersionCheck() {
    // A server that sends a newer version a byte at a time: every byte would
    // restart a time-out; the check as a whole has a deadline.
    Fixture f;
    f.publish("2.2.0", "new program");
    // "2.2.0" is five bytes; at 300 ms apiece they need far more than the 400 ms check limit, so
    // the deadline ends the check before any offer is made.
    f.server.resource(kRemoteVersionPath).dribbleMs = 300;
    f.limits.checkMs = 400;
    // The prompt would accept, so an empty question list proves the offer never came.
    f.prompts.answers = {true};

    frmUpdate& form = f.load();

    QVERIFY(form.hasEnded());
    QVERIFY(f.prompts.questions.isEmpty());
    QVERIFY(f.prompts.messages.isEmpty());
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
    QVERIFY(f.untouched());
}

void TstLauncherUpdate::noServer_data() {
    QTest::addColumn<QString>("serverUrl");
    // Listening on port 0 gets a free port from the system; closing it right away leaves an
    // address where nothing answers.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const QString nothingListening = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    QTest::newRow("nothing listening") << nothingListening;
    // A scheme other than http or https gives no usable server, so no connection is tried at all.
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

// Sizes are exact multiples of 1024 or not, with and without a Content-Length header, so both the
// chunk count and the end-of-body detection are covered; the version may carry line ends.
void TstLauncherUpdate::update_data() {
    QTest::addColumn<QByteArray>("published");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("contentLength");
    QTest::newRow("1024 bytes") << QByteArray("2.2.0") << 1024 << true;
    QTest::newRow("3 x 1024 bytes") << QByteArray("2.2.0") << 3 * 1024 << true;
    QTest::newRow("3 x 1024 bytes, no length") << QByteArray("2.2.0") << 3 * 1024 << false;
    QTest::newRow("not a multiple of 1024") << QByteArray("2.2.0") << 100'017 << true;
    QTest::newRow("not a multiple, no length") << QByteArray("2.2.0") << 5'000 << false;
    QTest::newRow("version with line end") << QByteArray("2.2.0\n") << 4096 << true;
    QTest::newRow("version with CR LF") << QByteArray("2.2.0\r\n") << 4096 << true;
    QTest::newRow("two megabytes") << QByteArray("2.2.0") << (2 << 20) << true;
}

void TstLauncherUpdate::update() {
    QFETCH(QByteArray, published);
    QFETCH(int, size);
    QFETCH(bool, contentLength);

    Fixture f;
    const QByteArray program = programBytes(size);
    f.publish(published, program, contentLength);
    f.prompts.answers = {true};

    frmUpdate& form = f.load();
    // After acceptance the window stays open and shows installed > published until the download
    // finishes.
    QVERIFY(!form.hasEnded());
    QVERIFY(form.isVisible());
    QCOMPARE(form.lblVersion()->text(), QStringLiteral("2.1.1 > 2.2.0"));
    QTRY_VERIFY_WITH_TIMEOUT(form.hasEnded(), 30'000);

    QVERIFY(f.prompts.messages.isEmpty());
    QCOMPARE(f.prompts.questions.size(), 1);
    QCOMPARE(readFile(f.programPath()), program);
    QVERIFY(!QFileInfo::exists(f.downloadPath()));
#ifndef Q_OS_WIN
    QVERIFY(QFileInfo(f.programPath()).isExecutable());
#endif
    // The new version file holds the trimmed published version and one LF, whatever line end the
    // server sent.
    QCOMPARE(readFile(f.versionPath()), QByteArray("2.2.0\n"));
    // The change log first, then the new program.
    QCOMPARE(f.platform.opened, (QStringList{f.logUrl(), f.programPath()}));
    QCOMPARE(f.server.requested,
             (QList<QByteArray>{kRemoteVersionPath, kRemoteReleasePath, kRemoteProgramPath}));
    // A complete download always ends with a full bar of 249, however the size divides into
    // chunks.
    QCOMPARE(form.picBar()->width(), 249);
    QCOMPARE(form.lblVersion()->text(), QStringLiteral("2.2.0"));

    // The next start finds the new version installed: no second offer.
    f.prompts.answers = {true};
    // The prompt list keeps the earlier question, so a count of 1 means this second start asked
    // nothing.
    frmUpdate& again = f.load();
    QVERIFY(again.hasEnded());
    QCOMPARE(f.prompts.questions.size(), 1);
    QCOMPARE(readFile(f.programPath()), program);
    QCOMPARE(f.platform.opened, (QStringList{f.logUrl(), f.programPath(), f.programPath()}));
}

void TstLauncherUpdate::barFollowsBytes() {
    // Half the program arrives, then the server pauses: the bar and the file
    // on the disk show that half while the rest is on its way.
    Fixture f;
    const QByteArray program = programBytes(100 * 1024);
    const qsizetype half = program.size() / 2;
    f.publish("2.2.0", program);
    // The server stops after half the bytes until release() is called, which leaves the download
    // frozen in the middle.
    f.server.resource(kRemoteProgramPath).pauseAfter = half;
    f.prompts.answers = {true};

    frmUpdate& form = f.load();
    // The expected width comes from the same DownloadProgress arithmetic fed the same half, so the
    // test does not fix a number.
    DownloadProgress expected(DownloadProgress::stepFor(program.size()));
    expected.advanceTo(half);
    // 51 200 bytes of 102 400 give roughly half of 249. The bounds make sure the comparison below
    // is not trivially met by an empty or full bar.
    QVERIFY(expected.barWidth() > 100 && expected.barWidth() < 149);
    QTRY_COMPARE_WITH_TIMEOUT(form.picBar()->width(), expected.barWidth(), 30'000);
    // The partial file on disk holds exactly the bytes received so far, while the old program is
    // not yet touched.
    QCOMPARE(readFile(f.downloadPath()), program.left(half));
    QCOMPARE(readFile(f.programPath()), kOldProgram);
    QVERIFY(!form.hasEnded());

    f.server.release();
    QTRY_VERIFY_WITH_TIMEOUT(form.hasEnded(), 30'000);
    QCOMPARE(readFile(f.programPath()), program);
    QCOMPARE(form.picBar()->width(), 249);
}

// Every fault must end in the same "could not be verified" message with nothing changed. Faults
// found in the statement stop before the program is requested; faults in the program bytes are
// found only after downloading.
void TstLauncherUpdate::refusedRelease_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("programAsked"); // the refusal comes only after the download
    QTest::newRow("no statement published") << QStringLiteral("missing") << false;
    QTest::newRow("signed with another key") << QStringLiteral("other key") << false;
    QTest::newRow("signature damaged") << QStringLiteral("damaged") << false;
    QTest::newRow("only the old bare signature") << QStringLiteral("bare signature") << false;
    QTest::newRow("statement names another version") << QStringLiteral("other version") << false;
    QTest::newRow("downgrade signed for its own version") << QStringLiteral("downgrade") << false;
    QTest::newRow("program other than signed") << QStringLiteral("other bytes") << true;
    QTest::newRow("longer than signed, length announced")
        << QStringLiteral("announced longer") << true;
    QTest::newRow("longer than signed, never ending") << QStringLiteral("endless") << true;
}

void TstLauncherUpdate::refusedRelease() {
    QFETCH(QString, fault);
    QFETCH(bool, programAsked);

    Fixture f;
    const QByteArray program = programBytes(4096);
    f.publish("2.2.0", program);
    // The correctly signed statement is kept so the damaged row can alter one byte of it.
    const QByteArray signedFile = f.server.resource(kRemoteReleasePath).body;
    if (fault == u"missing") {
        f.server.remove(kRemoteReleasePath);
    } else if (fault == u"other key") {
        f.server.set(kRemoteReleasePath,
                     {*signRelease(statementOf(QStringLiteral("2.2.0"), program),
                                   makeKeyPair()->secretKey)});
    } else if (fault == u"damaged") {
        QByteArray damaged = signedFile;
        // The second-to-last byte sits before the final line end. Swapping 0 and 1 there makes
        // sure the byte really changes.
        damaged[damaged.size() - 2] = damaged.endsWith("0\n") ? '1' : '0';
        f.server.set(kRemoteReleasePath, {damaged});
    } else if (fault == u"bare signature") {
        // A signature over the program alone, without a statement, must no longer be accepted.
        f.server.set(kRemoteReleasePath, {*signUpdate(program, f.key.secretKey)});
    } else if (fault == u"other version") {
        // Signed for the right bytes, but as another release.
        f.signRelease(QStringLiteral("2.3.0"), program);
    } else if (fault == u"downgrade") {
        // An older release, validly signed as what it is, offered as newer.
        const QByteArray older = programBytes(3000);
        // The server claims 9.9.9, which looks newer, but the statement is signed for 2.0.0. The
        // mismatch must be refused even though the signature is valid.
        f.publish("9.9.9", older);
        f.signRelease(QStringLiteral("2.0.0"), older);
    } else if (fault == u"other bytes") {
        // Flipping one bit keeps the size right, so only the digest can catch it.
        f.server.resource(kRemoteProgramPath).body[100] ^= 1;
    } else if (fault == u"announced longer") {
        // The announced length exceeds the signed size, yet the row expects the program to be
        // requested before the refusal.
        f.server.resource(kRemoteProgramPath).body += "tail";
    } else {
        // No length and no end: only a refusal at the signed size ends it.
        auto& served = f.server.resource(kRemoteProgramPath);
        // An extra megabyte, no length header and a connection kept open: the download can only
        // end because the client stops at the signed size.
        served.body += QByteArray(1 << 20, 'x');
        served.contentLength = false;
        served.keepOpen = true;
    }
    f.prompts.answers = {true};

    frmUpdate& form = f.load();
    QTRY_VERIFY_WITH_TIMEOUT(form.hasEnded(), 30'000);

    // Every refusal leaves the old program and version file as they were and deletes the partial
    // download.
    QVERIFY(f.untouched());
    QCOMPARE(f.server.requested.contains(kRemoteProgramPath), programAsked);
    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages[0].title, QStringLiteral("AutoUpdate"));
    QCOMPARE(f.prompts.messages[0].text,
             QStringLiteral("The downloaded update could not be verified, so it was not "
                            "installed.\r\nThe installed version of Kelvarn will be started."));
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
}

// Each fault maps to a reason inserted into the same "not downloaded" text.
void TstLauncherUpdate::failedDownload_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("not on the server")
        << QStringLiteral("404") << notDownloaded(frmUpdate::kReasonNotAvailable);
    QTest::newRow("connection dropped mid-download")
        << QStringLiteral("dropped") << notDownloaded(frmUpdate::kReasonConnectionLost);
    QTest::newRow("short body, its length announced")
        << QStringLiteral("short") << notDownloaded(frmUpdate::kReasonShort);
    QTest::newRow("short body, no length")
        << QStringLiteral("short, no length") << notDownloaded(frmUpdate::kReasonShort);
    QTest::newRow("a byte at a time")
        << QStringLiteral("dribble") << notDownloaded(frmUpdate::kReasonTooSlow);
    QTest::newRow("larger than any program")
        << QStringLiteral("too large") << notDownloaded(frmUpdate::kReasonTooLarge);
}

void TstLauncherUpdate::failedDownload() {
    QFETCH(QString, fault);
    QFETCH(QString, message);

    Fixture f;
    const QByteArray program = programBytes(256 * 1024);
    f.publish("2.2.0", program);
    auto& served = f.server.resource(kRemoteProgramPath);
    if (fault == u"404") {
        f.server.remove(kRemoteProgramPath);
    } else if (fault == u"dropped") {
        // The connection closes halfway while the announced length still promises the whole body.
        served.dropAfter = program.size() / 2;
    } else if (fault == u"short") {
        // The body is cut in half but stays consistent with its header, so the shortfall is found
        // only against the signed size.
        served.body.truncate(program.size() / 2);
    } else if (fault == u"short, no length") {
        served.body.truncate(program.size() / 2);
        served.contentLength = false;
    } else if (fault == u"dribble") {
        // Slow byte delivery under a 700 ms download limit: the overall deadline must fire, since
        // each byte would restart a time-out.
        served.dribbleMs = 100;
        f.limits.downloadMs = 700;
    } else {
        // The 64 KiB limit is below the 256 KiB program, so the refusal is expected before the
        // program is requested.
        f.limits.programBytes = 64 * 1024;
    }
    f.prompts.answers = {true};

    frmUpdate& form = f.load();
    QTRY_VERIFY_WITH_TIMEOUT(form.hasEnded(), 30'000);

    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages[0].title, QStringLiteral("AutoUpdate"));
    QCOMPARE(f.prompts.messages[0].text, message);
    // Every failed download leaves the folder as it was and then starts the old program.
    QVERIFY(f.untouched());
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
    // Refused at the limit: the program is not even asked for.
    if (fault == u"too large")
        QVERIFY(!f.server.requested.contains(kRemoteProgramPath));
}

void TstLauncherUpdate::unreplaceableProgram() {
#ifdef Q_OS_WIN
    QSKIP("a folder in the program's place is the POSIX stand-in for a running program");
#else
    // A non-empty folder in the program's place makes the final rename fail on POSIX.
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
    // A failed install uses its own message, different from the download and verification
    // messages.
    QCOMPARE(f.prompts.messages[0].text, QString::fromLatin1(frmUpdate::kNotInstalledText));
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
#endif
}

// Each setup marks the copy as one that updates from its package: an installed-marker file in the
// program folder, a program folder that cannot be written, or the marker in the launcher's own
// folder. A newer version is then only reported, never offered.
void TstLauncherUpdate::installedCopy_data() {
    QTest::addColumn<QString>("how"); // "read-only", "marked", or "launcher marked"
    QTest::addColumn<QByteArray>("remote");
    QTest::addColumn<bool>("told");

    QTest::newRow("marked, newer published")
        << QStringLiteral("marked") << QByteArray("2.2.0") << true;
    QTest::newRow("marked, same version")
        << QStringLiteral("marked") << QByteArray("2.1.1") << false;
    QTest::newRow("marked, no answer") << QStringLiteral("marked") << QByteArray() << false;
    QTest::newRow("read-only, newer published")
        << QStringLiteral("read-only") << QByteArray("2.2.0") << true;
    // An installed launcher pointed at a writable folder of its own choosing.
    QTest::newRow("launcher installed, program folder elsewhere")
        << QStringLiteral("launcher marked") << QByteArray("2.2.0") << true;
}

void TstLauncherUpdate::installedCopy() {
    QFETCH(QString, how);
    QFETCH(QByteArray, remote);
    QFETCH(bool, told);

    Fixture f;
    f.publish(remote, programBytes(2048));
    f.prompts.answers = {true}; // would accept an offer, if one were made
    const QString marker = QString::fromLatin1(kelvarn::kInstalledMarker);
    QTemporaryDir launcherDir;
    // Saved so the folder can be made writable again; otherwise QTemporaryDir could not remove it.
    const QFile::Permissions writable = QFile::permissions(f.dir.path());
    if (how == u"read-only") {
        QVERIFY(QFile::setPermissions(f.dir.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther));
        // Some users, such as root, can write regardless of permission bits; the folder is
        // restored before skipping, because QSKIP returns from the slot.
        if (QFileInfo(f.dir.path()).isWritable()) {
            QFile::setPermissions(f.dir.path(), writable);
            QSKIP("this user may write into any folder");
        }
    } else if (how == u"marked") {
        writeFile(f.dir.filePath(marker), "installed\n");
    } else {
        writeFile(launcherDir.filePath(marker), "installed\n");
        // The marker sits beside the launcher, not the program, so the check must look in the
        // launcher folder.
        f.platform.launcherFolderOverride = launcherDir.path();
    }

    frmUpdate& form = f.load();
    // Restored as soon as the check has run, before any assertion can leave the slot early.
    QFile::setPermissions(f.dir.path(), writable);

    QVERIFY(form.hasEnded());
    QVERIFY(!form.windowHandle());
    QVERIFY(f.prompts.questions.isEmpty());
    // Neither a question nor a download happened, even though the scripted answer would accept.
    QVERIFY(f.platform.downloads.isEmpty());
    QCOMPARE(f.server.requested, QList<QByteArray>{kRemoteVersionPath});
    QVERIFY(f.untouched());
    QCOMPARE(f.platform.opened, QStringList{f.programPath()});
    // The user is told only when a newer version exists; an equal version or no answer stays
    // silent.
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
    // The server accepts the program request and holds the reply until release().
    f.server.resource(kRemoteProgramPath).held = true;
    f.prompts.answers = {true};

    frmUpdate& form = f.load();
    // Waits until the download has really started before closing the window.
    QTRY_VERIFY_WITH_TIMEOUT(f.server.requested.contains(kRemoteProgramPath), 30'000);
    // Closing must end the window at once, without waiting for the held reply.
    form.close();
    QVERIFY(form.hasEnded());

    // The held reply arrives after the close and must change nothing.
    f.server.release();
    // Waiting until the server has no open connections means the late reply was delivered or
    // dropped; processEvents then runs any signals it queued.
    QTRY_COMPARE_WITH_TIMEOUT(f.server.openConnections(), 0, 30'000);
    QCoreApplication::processEvents();

    QVERIFY(f.untouched());
    // A closed window starts nothing, not even the old program, and reports nothing.
    QVERIFY(f.platform.opened.isEmpty());
    QVERIFY(f.prompts.messages.isEmpty());
}

QTEST_MAIN(TstLauncherUpdate)
#include "tst_launcher_update.moc"
