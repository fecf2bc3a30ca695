/*
 * Tests saving and loading board pictures through SavedBoards. FakeBoard wraps a real Board behind
 * BoardAccess and records layout calls and input toggles. ScriptedPrompts answers name prompts and
 * file dialogs from queues and collects every message. init points the program folder at a new
 * temporary home, so the Saved Maps tree starts out absent and every written file can be listed
 * and compared. The tests check which paths get written and their exact pixels, how a loaded
 * file's folder names the map and picks the erase guide, and that a refused save or load writes
 * nothing and restores the board.
 */
#include "board/board.h"
#include "common/platform.h"
#include "fake_link.h"
#include "maps/map_selection.h"
#include "maps/saved_boards.h"
#include "player.h"
#include "raw_peer.h"
#include "scripted_prompts.h"
#include "wire/messages.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvarn;
using kelvarn::test::ScriptedPrompts;

namespace {

// A catalogue picture: a gradient, so that any shift or scaling shows.
QImage levelPicture(QColor tint) {
    // The divisors 663 and 632 make red run from 0 to 255 across the width and green from 0 to 255
    // down the height. For example, x = 663 gives 663*255/663 = 255. Blue comes from the tint, so
    // Qt::blue (blue 255) and Qt::green (blue 0) give pictures that differ only in that channel.
    QImage img(664, 633, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x * 255) / 663, (y * 255) / 632, tint.blue()));
    return img;
}

// The image arrives by value, so the caller's copy stays clean. The red line and the yellow square
// make a drawn board differ from its clean picture.
QImage withDrawing(QImage img) {
    QPainter p(&img);
    p.setPen(QPen(Qt::red, 3));
    p.drawLine(10, 10, img.width() - 10, img.height() / 2);
    p.fillRect(40, 40, 12, 12, Qt::yellow);
    return img;
}

// A uniformly filled picture of any size, used for files that are not catalogue maps.
QImage plain(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A real board and the main window's map list, as saving and loading see them.
class FakeBoard final : public BoardAccess {
  public:
    // Declared before board, so it is constructed first; board is built from it in its
    // initializer.
    kelvarn::test::FakeLink link;
    Board board{link};
    // Starts at "Odessa" to match the picture that init shows. setMapListText overwrites it when a
    // load names a map.
    QString mapList = QStringLiteral("Odessa");
    // QMap::value returns a null QImage for a name that was never inserted, such as "Stalingrad".
    QMap<QString, QImage> catalogue;
    // Each setBoardInputEnabled call is appended here, so a test can check the exact sequence of
    // toggles, such as {false, true}.
    QList<bool> inputChanges;
    int layouts = 0;

    // Puts a picture on the board over its clean picture, as drawing or an
    // earlier load would have left it.
    void show(const QImage& picture, const QImage& clean) { board.loadPicture(picture, clean); }
    QImage picMap() const { return board.picMap().image(); }
    QImage picEraseGuide() const { return board.picEraseGuide().image(); }
    QImage picZoom() const { return board.picZoom().image(); }
    // The board's zoom factor formatted as a string, e.g. factor 2 gives "2x".
    QString zoomText() const { return wire::zoomText(board.zoomFactor()); }

    // Saving reads what the board shows, including any drawing on it.
    QImage boardPicture() const override { return picMap(); }
    QString mapListText() const override { return mapList; }
    void setMapListText(const QString& name) override { mapList = name; }
    QImage catalogPicture(const QString& name) const override { return catalogue.value(name); }
    void loadBoard(const QImage& picture, const QImage& eraseGuide) override {
        board.loadPicture(picture, eraseGuide);
    }
    void layoutBoard() override { ++layouts; }
    void setBoardInputEnabled(bool on) override { inputChanges << on; }
};

// Both images are converted to RGB32 first, so a picture read back from BMP or JPEG in another
// format still compares by size and pixels.
bool samePixels(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// Lists every file under dir, including hidden and system files and files in subfolders, relative
// to dir and sorted. Tests can then assert the exact set of files written. A folder that does not
// exist gives an empty list.
QStringList filesUnder(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

class TstSavedBoards : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void startUpFolders();
    void saveAndLoadAgain_data();
    void saveAndLoadAgain();
    void loadNamesTheMap_data();
    void loadNamesTheMap();
    void saveRefused_data();
    void saveRefused();
    void saveReplacesWholeFile();
    void saveWhileTheHostChangesTheMap();
    void loadRefused_data();
    void loadRefused();
    void openDialogShowsItsFilterPlain();

  private:
    // Where SavedBoards files its pictures, inside the temporary home.
    QString savedMaps() const { return m_home + QStringLiteral("/Saved Maps"); }
    void writePicture(const QString& path, const QImage& img, const char* format = "bmp") {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(img.save(path, format));
    }

    // Replaced in init and reset in cleanup, so each test function and data row starts with an
    // empty tree.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_home;
    QtPlatform m_platform;
    std::unique_ptr<FakeBoard> m_board;
    // Reassigned in init, so queued answers and recorded messages never carry over between rows.
    ScriptedPrompts m_prompts;
    QImage m_odessa = levelPicture(Qt::blue);
};

// Runs before each test function and before each data row.
void TstSavedBoards::init() {
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_home = m_root->filePath(QStringLiteral("home"));
    // Points the program folder at the temporary home. The next line checks that QtPlatform
    // follows it, so nothing is written outside the temporary root.
    qputenv("KELVARN_HOME", QFile::encodeName(m_home));
    QCOMPARE(m_platform.programFolder(), m_home);
    m_board = std::make_unique<FakeBoard>();
    m_board->catalogue.insert(QStringLiteral("Odessa"), m_odessa);
    m_board->catalogue.insert(QStringLiteral("Arad"), levelPicture(Qt::green));
    // The board starts on Odessa at zoom 1, with its own picture as the clean picture.
    m_board->show(m_odessa, m_odessa);
    m_prompts = ScriptedPrompts();
}

void TstSavedBoards::cleanup() {
    m_root.reset();
}

// Saved Maps is created with its Custom subfolder. Calling createFolders again on folders that
// already exist must still succeed.
void TstSavedBoards::startUpFolders() {
    SavedBoards boards(*m_board, m_prompts, m_platform);
    QVERIFY(!QFileInfo::exists(savedMaps()));
    QVERIFY(boards.createFolders());
    QVERIFY(QFileInfo(savedMaps() + QStringLiteral("/Custom")).isDir());
    QVERIFY(boards.createFolders());
}

void TstSavedBoards::saveAndLoadAgain_data() {
    QTest::addColumn<int>("factor");
    QTest::addColumn<QString>("zoomText");
    QTest::newRow("zoom 1") << 1 << "1x";
    QTest::newRow("zoom 2") << 2 << "2x";
}

// A board saved on a catalogue map comes back with that map's clean picture
// as erase guide, and with the zoom its width tells.
void TstSavedBoards::saveAndLoadAgain() {
    QFETCH(int, factor);
    QFETCH(QString, zoomText);

    // FastTransformation repeats pixels, so at factor 2 the 664x633 picture becomes 1328x1266. The
    // board derives its zoom from that width against the clean picture, as the check below shows.
    const QImage zoomedClean =
        m_odessa.scaled(m_odessa.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage drawn = withDrawing(zoomedClean);
    m_board->show(drawn, m_odessa);
    QCOMPARE(m_board->zoomText(), zoomText);
    // The answer to the "Save Map" name prompt. The file is named after it, with a .bmp suffix.
    m_prompts.inputs.push_back(QStringLiteral("attack"));

    SavedBoards boards(*m_board, m_prompts, m_platform);
    const std::optional<QString> written = boards.save();
    const QString expectedPath = savedMaps() + QStringLiteral("/Odessa/attack.bmp");
    QCOMPARE(written, std::optional<QString>(expectedPath));
    QCOMPARE(m_prompts.inputPrompts, QStringList{QStringLiteral("Enter a name for your map.")});
    QVERIFY(m_prompts.messages.isEmpty());
    QCOMPARE(filesUnder(savedMaps()), QStringList{QStringLiteral("Odessa/attack.bmp")});
    QFile file(expectedPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first two bytes "BM" show that the file is a BMP whatever the picture's format.
    QCOMPARE(file.read(2), QByteArray("BM"));
    file.close();
    const QImage onDisk(expectedPath);
    // The file keeps the zoomed size rather than being scaled back to the catalogue size.
    QCOMPARE(onDisk.size(), QSize(664 * factor, 633 * factor));
    QVERIFY(samePixels(onDisk, drawn));

    // Something else on the board, then the saved file again.
    m_board->mapList = QStringLiteral("Arad");
    const QImage arad = m_board->catalogue.value(QStringLiteral("Arad"));
    m_board->show(arad, arad);
    // The file dialog's answer, taken by load.
    m_prompts.files.push_back(expectedPath);
    QVERIFY(boards.load());

    // The map name comes back from the folder name Odessa.
    QCOMPARE(m_board->mapList, QStringLiteral("Odessa"));
    QCOMPARE(m_board->zoomText(), zoomText);
    QVERIFY(samePixels(m_board->picMap(), drawn));
    // The erase guide is the unzoomed catalogue picture, not the file's own pixels.
    QVERIFY(samePixels(m_board->picEraseGuide(), m_odessa));
    // The zoom picture is the catalogue picture scaled by the zoom the file's width implies.
    QCOMPARE(m_board->picZoom().size(), zoomedClean.size());
    QVERIFY(samePixels(m_board->picZoom(), zoomedClean));
    QCOMPARE(m_board->layouts, 1);
    // Input is switched off while the load runs and switched back on afterwards.
    QCOMPARE(m_board->inputChanges, (QList<bool>{false, true}));
    QVERIFY(m_prompts.messages.isEmpty());
}

void TstSavedBoards::loadNamesTheMap_data() {
    QTest::addColumn<QString>("where"); // relative to the temp root
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("mapName");
    QTest::addColumn<bool>("catalogueGuide");
    QTest::addColumn<QString>("zoomText");
    // An empty value means the row does not check a following save.
    QTest::addColumn<QString>("nextSaveFolder");

    // A file outside Saved Maps is named Custom. Its own pixels become the erase guide.
    QTest::newRow("outside Saved Maps")
        << "elsewhere/plan.bmp" << QSize(800, 600) << "Custom" << false << "1x"
        << "Custom";
    // A file lying directly in Saved Maps takes its file name, extension included, as the map
    // name.
    QTest::newRow("directly in Saved Maps")
        << "home/Saved Maps/plan.bmp" << QSize(664, 633) << "plan.bmp" << false << "1x"
        << "";
    // Although the file is twice the catalogue size, the zoom stays 1x because the file itself is
    // the erase guide.
    QTest::newRow("Custom folder")
        << "home/Saved Maps/Custom/flank.bmp" << QSize(1328, 1266) << "Custom" << false << "1x"
        << "Custom";
    QTest::newRow("map folder") << "home/Saved Maps/Odessa/rush.bmp" << QSize(664, 633) << "Odessa"
                                << true << "1x"
                                << "Odessa";
    // A folder name is kept as the map name even without a catalogue entry, but the guide then
    // comes from the file.
    QTest::newRow("map folder not in the catalogue")
        << "home/Saved Maps/Stalingrad/rush.bmp" << QSize(664, 633) << "Stalingrad" << false << "1x"
        << "Stalingrad";
    // A folder whose name differs only in capitalisation is treated as outside Saved Maps.
    QTest::newRow("other capitalisation")
        << "home/saved maps/Odessa/rush.bmp" << QSize(664, 633) << "Custom" << false << "1x"
        << "Custom";
    QTest::newRow("jpeg") << "elsewhere/photo.jpg" << QSize(500, 300) << "Custom" << false << "1x"
                          << "Custom";
}

void TstSavedBoards::loadNamesTheMap() {
    QFETCH(QString, where);
    QFETCH(QSize, size);
    QFETCH(QString, mapName);
    QFETCH(bool, catalogueGuide);
    QFETCH(QString, zoomText);
    QFETCH(QString, nextSaveFolder);

    const QString path = m_root->filePath(where);
    const bool jpeg = where.endsWith(QLatin1String(".jpg"));
    const QImage picture = withDrawing(plain(size.width(), size.height(), Qt::darkCyan));
    // The file is written in the format its extension names.
    writePicture(path, picture, jpeg ? "jpg" : "bmp");
    // The picture is read back from disk, so JPEG's lossy compression is part of every comparison.
    const QImage asRead(path);

    // Zoom 2 beforehand shows that the load resets the zoom to 1x, which every row expects.
    m_board->board.ApplyZoom(2);
    m_prompts.files.push_back(path);
    SavedBoards boards(*m_board, m_prompts, m_platform);
    QVERIFY(boards.load());

    QCOMPARE(m_board->mapList, mapName);
    QCOMPARE(m_board->zoomText(), zoomText);
    QCOMPARE(m_board->picMap().size(), size);
    QVERIFY(samePixels(m_board->picMap(), asRead));
    QVERIFY(samePixels(m_board->picEraseGuide(), catalogueGuide ? m_odessa : asRead));
    const int factor = zoomText == QLatin1String("2x") ? 2 : 1;
    QCOMPARE(m_board->picZoom().size(), m_board->picEraseGuide().size() * factor);
    QVERIFY(m_prompts.messages.isEmpty());

    // The next save files the board under the name the load gave the map.
    if (nextSaveFolder.isEmpty())
        return;
    m_prompts.inputs.push_back(QStringLiteral("next"));
    QCOMPARE(boards.save(), std::optional<QString>(savedMaps() + '/' + nextSaveFolder +
                                                   QStringLiteral("/next.bmp")));
}

void TstSavedBoards::saveRefused_data() {
    QTest::addColumn<QString>("mapName");
    // An empty optional means the prompt was cancelled.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("message"); // empty: silently nothing
    // False means the save is refused from the map list text before any prompt is shown.
    QTest::addColumn<bool>("asked");

    const QString bad = QStringLiteral("52: Bad file name or number");
    QTest::newRow("cancelled") << "Odessa" << std::optional<QString>() << "" << true;
    QTest::newRow("empty answer") << "Odessa" << std::optional<QString>(QString()) << "" << true;
    QTest::newRow("slash") << "Odessa" << std::optional<QString>("../../escape") << bad << true;
    QTest::newRow("backslash") << "Odessa" << std::optional<QString>("..\\escape") << bad << true;
    QTest::newRow("question mark") << "Odessa" << std::optional<QString>("why?") << bad << true;
    QTest::newRow("colon") << "Odessa" << std::optional<QString>("C:plan") << bad << true;
    QTest::newRow("device name") << "Odessa" << std::optional<QString>("con") << bad << true;
    QTest::newRow("control character")
        << "Odessa" << std::optional<QString>(QStringLiteral("a\nb")) << bad << true;
    // The map list text becomes the folder name, so it is checked before the user is asked for a
    // file name.
    QTest::newRow("map list typed over with a path")
        << "../../escape" << std::optional<QString>("plan") << bad << false;
    QTest::newRow("map list emptied") << "" << std::optional<QString>("plan") << bad << false;
    QTest::newRow("map list is dot dot") << ".." << std::optional<QString>("plan") << bad << false;
    // A hidden file, which the Load dialog would never list.
    QTest::newRow("leading dot") << "Odessa" << std::optional<QString>(".plan") << bad << true;
}

// Nothing is written, in the map's folder or anywhere else.
void TstSavedBoards::saveRefused() {
    QFETCH(QString, mapName);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, message);
    QFETCH(bool, asked);

    m_board->mapList = mapName;
    // The queued answer may be empty, which stands for a cancelled prompt.
    m_prompts.inputs.push_back(answer);
    SavedBoards boards(*m_board, m_prompts, m_platform);
    QCOMPARE(boards.save(), std::optional<QString>());

    // Rows refused on the map list never open the name prompt.
    QCOMPARE(m_prompts.inputPrompts.size(), asked ? 1 : 0);
    if (message.isEmpty()) {
        QVERIFY(m_prompts.messages.isEmpty());
    } else {
        QCOMPARE(m_prompts.messages.size(), 1);
        QCOMPARE(m_prompts.lastTitle(), QStringLiteral("Kelvarn"));
        QCOMPARE(m_prompts.lastText(), message);
        QCOMPARE(m_prompts.messages.last().icon, Prompts::Icon::None);
    }
    // No file was written anywhere under the temporary root.
    QCOMPARE(filesUnder(m_root->path()), QStringList());
    // The root holds only the home folder, so a path such as "../../escape" made no folder beside
    // it.
    QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("home")});
}

void TstSavedBoards::saveReplacesWholeFile() {
    SavedBoards boards(*m_board, m_prompts, m_platform);
    const QString path = savedMaps() + QStringLiteral("/Odessa/attack.bmp");

    m_prompts.inputs.push_back(QStringLiteral("attack"));
    QVERIFY(boards.save());
    // The board changes, then a second save under the same name replaces the file. Afterwards the
    // file holds the new pixels and it is still the only file.
    m_board->show(withDrawing(m_odessa), m_odessa);
    m_prompts.inputs.push_back(QStringLiteral("attack"));
    QCOMPARE(boards.save(), std::optional<QString>(path));
    QVERIFY(samePixels(QImage(path), m_board->picMap()));
    QCOMPARE(filesUnder(savedMaps()), QStringList{QStringLiteral("Odessa/attack.bmp")});

    // A folder of that name is in the way: the write fails and says so.
    QVERIFY(QDir().mkpath(savedMaps() + QStringLiteral("/Odessa/blocked.bmp")));
    m_prompts.inputs.push_back(QStringLiteral("blocked"));
    QCOMPARE(boards.save(), std::optional<QString>());
    QCOMPARE(m_prompts.lastText(), QStringLiteral("75: Path/File access error"));
    // The failed write leaves no partial file behind.
    QCOMPARE(filesUnder(savedMaps()), QStringList{QStringLiteral("Odessa/attack.bmp")});
}

// While the "Save Map" prompt is open the host picks another map: the file
// holds the board that was shown when Save was pressed, filed under its map.
void TstSavedBoards::saveWhileTheHostChangesTheMap() {
    using namespace kelvarn::test;
    const quint16 controlPort = freePort();
    const quint16 drawPort = freePort();
    RawPeer host; // stands where the host stands
    // The raw peer listens on both ports, so the real Player connects to it as if to a host.
    QVERIFY(host.listen(controlPort, drawPort));
    Player client(controlPort, drawPort, QStringLiteral("Ann"));
    client.join();
    QTRY_VERIFY(host.control.isConnected());
    // The welcome sets the client's map to Odessa at 1x, then its status to Connected.
    host.control.send("X:Odessa:1x++S:Connected++");
    QTRY_COMPARE(client.status(), QStringLiteral("Connected"));
    // The stroke makes the client's picture differ from its erase guide; the next line checks
    // this.
    client.stroke({QPoint(100, 100), QPoint(160, 110), QPoint(220, 130)});
    const QImage shown = client.picture();
    QVERIFY(!samePixels(shown, client.board().picEraseGuide().image()));

    client.prompts.inputs.push_back(QStringLiteral("plan"));
    // This runs while the name prompt is open: the host switches the map to Orel and waits until
    // the client's map list shows it.
    client.prompts.whileInputOpen = [&] {
        host.control.send("M:Orel");
        QVERIFY(
            QTest::qWaitFor([&] { return client.form.maps().mapText() == QLatin1String("Orel"); }));
    };
    // Pressing the save image opens the name prompt, which takes "plan" from the queue.
    QTest::mouseClick(client.c.imgSave, Qt::LeftButton);
    QCOMPARE(client.form.maps().mapText(), QStringLiteral("Orel"));

    const QString saved = client.platform.programFolder() + QStringLiteral("/Saved Maps");
    // The file is still filed under Odessa and holds the picture from before the map change.
    QCOMPARE(filesUnder(saved), QStringList{QStringLiteral("Odessa/plan.bmp")});
    QVERIFY(samePixels(QImage(saved + QStringLiteral("/Odessa/plan.bmp")), shown));
    QVERIFY(client.prompts.messages.isEmpty());
}

void TstSavedBoards::loadRefused_data() {
    // An empty value means the file dialog was cancelled.
    QTest::addColumn<QString>("file");       // name under the temp root, empty: cancelled
    QTest::addColumn<QByteArray>("content"); // raw bytes, or empty to write `picture`
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("message");

    QTest::newRow("cancelled") << "" << QByteArray() << QSize() << "";
    QTest::newRow("not a picture")
        << "elsewhere/notes.bmp" << QByteArray("hello, this is no bitmap") << QSize()
        << "481: Invalid picture";
    // A BMP signature followed by only four bytes.
    QTest::newRow("truncated bitmap") << "elsewhere/cut.bmp" << QByteArray("BM\x10\0\0\0", 6)
                                      << QSize() << "481: Invalid picture";
    // No content and no size, so nothing is written and the file is missing.
    QTest::newRow("missing file") << "elsewhere/gone.bmp" << QByteArray() << QSize()
                                  << "53: File not found";
    // This path is relative to the temporary root, not the home folder.
    QTest::newRow("too wide") << "Saved Maps/wide.bmp" << QByteArray() << QSize(32768, 1)
                              << "380: Invalid property value";
    QTest::newRow("too tall") << "elsewhere/tall.bmp" << QByteArray() << QSize(1, 32768)
                              << "380: Invalid property value";
}

// The board, the map list and the zoom stay as they were, and the board takes
// input again.
void TstSavedBoards::loadRefused() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QSize, picture);
    QFETCH(QString, message);

    // An empty path means the file dialog is answered with a cancel.
    const QString path = file.isEmpty() ? QString() : m_root->filePath(file);
    // Raw bytes are written as they are. Otherwise a valid size writes a gray BMP, and neither
    // writes nothing at all.
    if (!content.isEmpty()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    } else if (picture.isValid()) {
        writePicture(path, plain(picture.width(), picture.height(), Qt::gray));
    }

    const QImage board = withDrawing(m_odessa);
    m_board->show(board, m_odessa);
    // Captured so the test can show that the zoom picture is left as it was.
    const QImage zoomGuide = m_board->picZoom();
    if (path.isEmpty())
        m_prompts.files.push_back(std::nullopt);
    else
        m_prompts.files.push_back(path);

    SavedBoards boards(*m_board, m_prompts, m_platform);
    // load returns false on a cancel as well as on a refusal.
    QVERIFY(!boards.load());

    if (message.isEmpty()) {
        QVERIFY(m_prompts.messages.isEmpty());
    } else {
        QCOMPARE(m_prompts.messages.size(), 1);
        QCOMPARE(m_prompts.lastTitle(), QStringLiteral("Kelvarn"));
        QCOMPARE(m_prompts.lastText(), message);
        QCOMPARE(m_prompts.messages.last().icon, Prompts::Icon::None);
    }
    QCOMPARE(m_board->mapList, QStringLiteral("Odessa"));
    QCOMPARE(m_board->zoomText(), QStringLiteral("1x"));
    QVERIFY(samePixels(m_board->picMap(), board));
    QVERIFY(samePixels(m_board->picEraseGuide(), m_odessa));
    QVERIFY(samePixels(m_board->picZoom(), zoomGuide));
    // A refused load never lays out the board.
    QCOMPARE(m_board->layouts, 0);
    // Input is switched off and back on even when the dialog is cancelled.
    QCOMPARE(m_board->inputChanges, (QList<bool>{false, true}));
}

QTEST_MAIN(TstSavedBoards)
#include "tst_saved_boards.moc"

void TstSavedBoards::openDialogShowsItsFilterPlain() {
    QtPrompts prompts;
    const auto dialog = prompts.openFileDialog(QStringLiteral("Open"), m_home,
                                               QString::fromLatin1(SavedBoards::kOpenFilter));
    // A dialog that is not native builds Qt's own widgets, so the file-type combo box can be
    // found.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // fileTypeCombo is the object name of QFileDialog's file-type box.
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    // The box shows only the patterns, without any description text.
    QCOMPARE(types->currentText(), QStringLiteral("*.bmp; *.jpg"));
    // The patterns behind it still pick both kinds of picture.
    QCOMPARE(dialog->nameFilters(), QStringList{QString::fromLatin1(SavedBoards::kOpenFilter)});
    QVERIFY(QString::fromLatin1(SavedBoards::kOpenFilter).endsWith("(*.bmp *.jpg)"));
}
