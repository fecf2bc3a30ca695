// Where the program keeps its saved boards: a portable copy in its own
// folder, an installed one in each user's data folder.

#include "common/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvarn;

class TstProgramFolder : public QObject {
    Q_OBJECT
  private slots:
    void rule_data();
    void rule();
};

// A data folder set in the settings always wins. Without it, only a writable executable folder
// with no installed marker is used as a portable copy; a marker, a folder the user can't write or
// no executable folder at all sends the boards to the data folder.
void TstProgramFolder::rule_data() {
    QTest::addColumn<bool>("homeSet");
    QTest::addColumn<QString>("exeFolder"); // "plain", "marked", "read-only" or "none"
    QTest::addColumn<QString>("chosen");    // "home", "exe" or "data"

    QTest::newRow("portable copy") << false << "plain"
                                   << "exe";
    QTest::newRow("installed copy") << false << "marked"
                                    << "data";
    QTest::newRow("read-only copy") << false << "read-only"
                                    << "data";
    QTest::newRow("no executable folder") << false << "none"
                                          << "data";
    QTest::newRow("setting over a portable copy") << true << "plain"
                                                  << "home";
    QTest::newRow("setting over an installed copy") << true << "marked"
                                                    << "home";
}

void TstProgramFolder::rule() {
    QFETCH(bool, homeSet);
    QFETCH(QString, exeFolder);
    QFETCH(QString, chosen);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString exe = dir.filePath(QStringLiteral("exe"));
    const QString data = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(exe));

    if (exeFolder == u"marked") {
        // Creating an empty file with the marker's name is all it takes to make this an installed
        // copy here.
        QFile marker(QDir(exe).filePath(QString::fromLatin1(kInstalledMarker)));
        QVERIFY(marker.open(QIODevice::WriteOnly));
    } else if (exeFolder == u"read-only") {
        QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner));
        // Some users can write into a folder even without write permission, and then a read-only
        // copy can't be set up; permissions are restored first so the temporary folder can still
        // be removed.
        if (QFileInfo(exe).isWritable()) {
            QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user may write into any folder");
        }
    }

    // An empty string stands for "no setting" and for "no executable folder".
    const QString got = chooseProgramFolder(homeSet ? home : QString(),
                                            exeFolder == u"none" ? QString() : exe, data);
    // Write permission is restored before the comparison, because a failed QCOMPARE returns at
    // once and QTemporaryDir must still be able to delete the folder.
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString want = chosen == u"home" ? home : chosen == u"exe" ? exe : data;
    QCOMPARE(got, want);
}

QTEST_GUILESS_MAIN(TstProgramFolder)
#include "tst_program_folder.moc"
