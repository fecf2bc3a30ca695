#include "maps/saved_boards.h"

#include "board/board.h"
#include "common/events.h"
#include "common/platform.h"
#include "common/prompts.h"
#include "wire/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <array>

namespace kelvarn {

namespace {
// The numbered failures of saving and loading, shown as number, ": " and text.
constexpr int kBadFileName = 52;
constexpr int kFileNotFound = 53;
constexpr int kPathFileAccess = 75;
constexpr int kPathNotFound = 76;
constexpr int kInvalidPropertyValue = 380;
constexpr int kInvalidPicture = 481;

const char* describe(int number) {
    switch (number) {
    case kBadFileName:
        return "Bad file name or number";
    case kFileNotFound:
        return "File not found";
    case kPathFileAccess:
        return "Path/File access error";
    case kPathNotFound:
        return "Path not found";
    case kInvalidPropertyValue:
        return "Invalid property value";
    case kInvalidPicture:
        return "Invalid picture";
    default:
        return "Unexpected error";
    }
}

// Names the Windows file system keeps for devices, with or without an extension.
constexpr std::array<const char*, 22> kReservedNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

const QString kBmpSuffix = QStringLiteral(".bmp");

// Turns the board's mouse input off for as long as it lives.
class InputPause {
  public:
    explicit InputPause(BoardAccess& board) : m_board(board) {
        m_board.setBoardInputEnabled(false);
    }
    ~InputPause() { m_board.setBoardInputEnabled(true); }
    InputPause(const InputPause&) = delete;
    InputPause& operator=(const InputPause&) = delete;

  private:
    BoardAccess& m_board;
};

bool fitsBoard(QSize size) {
    // The board is a raster surface whose coordinates travel as 16-bit numbers.
    return size.width() > 0 && size.height() > 0 && size.width() <= wire::kMaxCoordinate &&
           size.height() <= wire::kMaxCoordinate;
}
} // namespace

SavedBoards::SavedBoards(BoardAccess& board, Prompts& prompts, Platform& platform)
    : m_board(board), m_prompts(prompts), m_platform(platform) {}

bool SavedBoards::isSafeFileName(const QString& name) {
    // A leading dot hides the file, and the Load dialog would never list it.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            return false;
    }
    // Windows drops trailing dots and blanks, which would file the board
    // under another name than the one given.
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return false;
    const QString base = name.section(QLatin1Char('.'), 0, 0).trimmed();
    for (const char* reserved : kReservedNames) {
        if (base.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

QString SavedBoards::mapNameForPath(const QString& path) {
    const QString marker = QString::fromLatin1(kFolder) + QLatin1Char('/');
    const QString p = QDir::fromNativeSeparators(path);
    const qsizetype at = p.indexOf(marker, 0, Qt::CaseSensitive);
    if (at < 0)
        return QString::fromLatin1(kCustomFolder);
    const QString rest = p.mid(at + marker.size());
    return rest.section(QLatin1Char('/'), 0, 0);
}

void SavedBoards::fail(int number, const QString& description) {
    m_prompts.message(kProgramName, QString::number(number) + QStringLiteral(": ") + description);
}

bool SavedBoards::createFolders() {
    const QDir saved(QDir(m_platform.programFolder()).filePath(QString::fromLatin1(kFolder)));
    const QString custom = saved.filePath(QString::fromLatin1(kCustomFolder));
    return QDir().mkpath(custom) && QFileInfo(custom).isDir();
}

std::optional<QString> SavedBoards::save() {
    // The board and its map are taken together, now: while the name prompt
    // is open the host may change the map or wipe the board, and the file
    // must hold the picture the player chose to keep, filed under the map it
    // shows.
    const QString mapName = m_board.mapListText();
    const QImage picture = m_board.boardPicture().convertToFormat(QImage::Format_RGB32);
    // The map name may come from a loaded file's folder, so it is checked
    // like any other file name before it becomes a folder.
    if (!isSafeFileName(mapName)) {
        fail(kBadFileName, QString::fromLatin1(describe(kBadFileName)));
        return std::nullopt;
    }
    const QDir saved(QDir(m_platform.programFolder()).filePath(QString::fromLatin1(kFolder)));
    const QString mapFolder = saved.filePath(mapName);
    if (!QDir().mkpath(mapFolder) || !QFileInfo(mapFolder).isDir()) {
        fail(kPathNotFound, QString::fromLatin1(describe(kPathNotFound)));
        return std::nullopt;
    }

    const std::optional<QString> answer =
        m_prompts.input(QString::fromLatin1(kSaveTitle), QString::fromLatin1(kSavePrompt));
    if (!answer || answer->isEmpty())
        return std::nullopt;
    const QString fileName = *answer + kBmpSuffix;
    if (!isSafeFileName(fileName)) {
        fail(kBadFileName, QString::fromLatin1(describe(kBadFileName)));
        return std::nullopt;
    }

    const QString path = QDir(mapFolder).filePath(fileName);
    // Written whole or not at all: an interrupted save leaves the old file.
    QSaveFile file(path);
    bool written = !picture.isNull() && file.open(QIODevice::WriteOnly);
    if (written) {
        QImageWriter writer(&file, "bmp");
        written = writer.write(picture);
        if (!written)
            file.cancelWriting();
    }
    if (!written || !file.commit()) {
        fail(kPathFileAccess, QString::fromLatin1(describe(kPathFileAccess)));
        return std::nullopt;
    }
    return path;
}

bool SavedBoards::load() {
    InputPause pause(m_board);

    const QString start = QDir::toNativeSeparators(
        QDir(m_platform.programFolder()).filePath(QString::fromLatin1(kFolder)) + QLatin1Char('/'));
    const std::optional<QString> chosen = m_prompts.openFile(QString::fromLatin1(kOpenTitle), start,
                                                             QString::fromLatin1(kOpenFilter));
    if (!chosen || chosen->isEmpty())
        return false;

    // The picture is read and checked before anything changes, so a file that
    // cannot be a board leaves the board, the map list and the zoom as they were.
    QImageReader reader(*chosen);
    reader.setAutoTransform(false);
    const QSize announced = reader.size();
    if (announced.isValid() && !fitsBoard(announced)) {
        fail(kInvalidPropertyValue, QString::fromLatin1(describe(kInvalidPropertyValue)));
        return false;
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        const int number = QFileInfo(*chosen).isFile() ? kInvalidPicture : kFileNotFound;
        fail(number, QString::fromLatin1(describe(number)));
        return false;
    }
    picture = picture.convertToFormat(QImage::Format_RGB32);

    const QString mapName = mapNameForPath(*chosen);
    const bool underSavedMaps = QDir::fromNativeSeparators(*chosen).contains(
        QString::fromLatin1(kFolder) + QLatin1Char('/'));
    QImage guide = underSavedMaps ? m_board.catalogPicture(mapName) : QImage();
    if (guide.isNull())
        guide = picture;

    // The zoom is read off the two pictures, as the board will: that is all a
    // saved board keeps of it.
    const QSize zoomedSize = guide.size() * Board::loadedZoom(picture.size(), guide.size());
    if (!fitsBoard(picture.size()) || !fitsBoard(zoomedSize)) {
        fail(kInvalidPropertyValue, QString::fromLatin1(describe(kInvalidPropertyValue)));
        return false;
    }

    m_board.setMapListText(mapName);
    m_board.loadBoard(picture, guide);
    letEventsRun();
    m_board.layoutBoard();
    return true;
}

} // namespace kelvarn
