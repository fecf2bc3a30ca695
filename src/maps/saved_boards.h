#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace kelvarn {

class Platform;
class Prompts;

// What saving and loading boards need of the board and the main window. The
// main window implements it over the board's canvases and its selectors.
class BoardAccess {
  public:
    virtual ~BoardAccess() = default;

    // The board as displayed (`picMap`), with everything drawn on it.
    virtual QImage boardPicture() const = 0;
    // The current map name: the map list's text.
    virtual QString mapListText() const = 0;
    // Sets the map list's text only; nothing is selected or sent.
    virtual void setMapListText(const QString& name) = 0;
    // The catalogue picture of that exact name, or a null image when there is none.
    virtual QImage catalogPicture(const QString& name) const = 0;

    // Replaces the board (`picMap`) with the picture at its own pixel size,
    // over the clean picture the eraser restores from (`picEraseGuide`), at
    // the zoom Board::loadedZoom gives them; everything drawn before is gone.
    virtual void loadBoard(const QImage& picture, const QImage& eraseGuide) = 0;
    // `LayoutMainWindow`, then `KeepMapInFrame`.
    virtual void layoutBoard() = 0;
    // Whether the board takes mouse input (drawing, dragging, dropping).
    virtual void setBoardInputEnabled(bool enabled) = 0;
};

// Saving the board as a bitmap under "Saved Maps/<map name>/" and putting a
// picture file on the board again. Both stay local: nothing is sent to peers.
class SavedBoards {
  public:
    static constexpr char kFolder[] = "Saved Maps";
    static constexpr char kCustomFolder[] = "Custom";
    static constexpr char kSaveTitle[] = "Save Map";
    static constexpr char kSavePrompt[] = "Enter a name for your map.";
    static constexpr char kOpenTitle[] = "Open";
    static constexpr char kOpenFilter[] = "*.bmp; *.jpg (*.bmp *.jpg)";

    SavedBoards(BoardAccess& board, Prompts& prompts, Platform& platform);

    // Creates "Saved Maps" and "Saved Maps/Custom" in the program folder when
    // they are missing, as the start-up does. Returns whether both exist.
    bool createFolders();
    // Asks for a name and writes the board as a bitmap under its map's
    // folder. Returns the file written, or nothing when nothing was.
    std::optional<QString> save();
    // Asks for a picture file and puts it on the board. Returns whether a
    // picture was put on the board.
    bool load();

    // The map name a chosen file stands for, as the text after the first
    // "Saved Maps/" up to the next separator, or "Custom" when the path has
    // no such part.
    static QString mapNameForPath(const QString& path);
    // Whether a text can stand as one file or folder name on every platform
    // the program runs on.
    static bool isSafeFileName(const QString& name);

  private:
    void fail(int number, const QString& description);

    BoardAccess& m_board;
    Prompts& m_prompts;
    Platform& m_platform;
};

} // namespace kelvarn
