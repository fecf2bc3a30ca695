#pragma once

#include "board/canvas.h"
#include "board/draw_lock.h"
#include "board/tools.h"
#include "wire/messages.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

namespace kelvarn {

class SessionLink;
class Prompts;
class Platform;

// The shared board: the visible board `picMap`, its clean copies
// `picEraseGuide` (the map at its natural size) and `picZoom` (the map at the
// current zoom), and everything that draws on them: the pen, markers and the
// eraser under the pointer, the items that carry that work to the peers and
// draw theirs, the drawing lock, the tools and their colours, class icons,
// zoom and clearing.
//
// It has no widgets and no sockets: pointer events come in as board pixels
// (from BoardView), received items and lock changes come in as typed values
// (from the session's signals), packets go out through the SessionLink, and
// the window learns what to show from the signals. Every handler may let
// pending events run (after sends), so a received item can be drawn in the
// middle of a local stroke; no handler keeps references across that.
class Board : public QObject {
    Q_OBJECT
  public:
    static constexpr int kEraserSize = 20;    // the square the eraser restores
    static constexpr int kClassIconSize = 20; // the square a class icon covers
    // The width of the built-in board pictures, and so of a saved board at 1x.
    static constexpr int kMapWidth = 664;
    // Pointer moves that are drawn locally without being sent: every fifth
    // move of a stroke goes out.
    static constexpr int kMoveThreshold = 4;

    explicit Board(SessionLink& link, QObject* parent = nullptr);

    // ------------------------------------------------------------ seams and assets

    // The colour dialog for right clicks on the pen and marker buttons.
    void setPrompts(Prompts* prompts) { m_prompts = prompts; }
    // The click sound of tool selection, for example Platform::playClick.
    void setClickSound(std::function<void()> play) { m_click = std::move(play); }
    void setPlatform(Platform* platform);
    // A marker's picture (any colour on black; it is recoloured to the tool's
    // colour) and its mask. Null images keep the pictures drawn from the shape
    // table, which the board starts with.
    void setMarkerPictures(Tool marker, const QImage& picture, const QImage& mask);
    // A class icon, in place of the compiled-in one at classIconPath().
    void setClassIcon(const QString& code, const QImage& icon);

    // ------------------------------------------------------------ canvases

    const Canvas& picMap() const { return m_map; }
    const Canvas& picEraseGuide() const { return m_eraseGuide; }
    const Canvas& picZoom() const { return m_zoom; }
    // What the eraser and clearing copy from: `picEraseGuide` at "1x",
    // `picZoom` otherwise.
    const Canvas& cleanBoard() const;

    // A newly selected or applied map: it becomes `picMap` and `picEraseGuide`
    // and the zoom text becomes "1x" (the picture is already at its own size).
    // False, changing nothing, for a null picture.
    bool setMapPicture(const QImage& picture);
    // A board loaded from a file, and the clean picture to erase back to.
    // The zoom is loadedZoom() of the two; `picZoom` is the clean picture at
    // that factor. Nothing is sent. False for a null board; a null clean
    // picture means the board is its own.
    bool loadPicture(const QImage& board, const QImage& eraseGuide);
    // The zoom a loaded board is shown at: 2 only for a board that really is
    // a built-in picture at double size over that clean picture, 1 for
    // anything else, so the eraser restores the matching spot of the clean
    // picture (a board that is its own clean picture would otherwise erase
    // from a doubled copy of itself).
    static int loadedZoom(QSize board, QSize eraseGuide);

    // ------------------------------------------------------------ pointer

    // The board's pointer in board pixels, as Qt reports it: the button of a
    // press or release, the buttons held during a move. A press of the left
    // button starts a stroke (or erases); a move with the left button alone
    // held carries it on; the left button's release ends it, the right
    // button's places the selected marker. Ctrl alone with the left button
    // moves the board inside its frame (the view does that) and never draws.
    void press(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint p);
    void drag(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint p);
    void release(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint p);
    // Only Shift, Ctrl and Alt count: a Meta key or a keypad flag held with
    // Ctrl still moves the board rather than drawing.
    static bool startsBoardMove(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        constexpr Qt::KeyboardModifiers counted =
            Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        return button == Qt::LeftButton && (modifiers & counted) == Qt::ControlModifier;
    }

    // ------------------------------------------------------------ received items

    // Draws one received item, only while the session is live. The session
    // forwards it to the other peers; this never sends it on.
    void RenderBoardItem(const wire::BoardItem& item);

    // ------------------------------------------------------------ drawing lock

    void RequestDrawLock();
    void ReleaseDrawLock();
    void LockBoard();
    void UnlockBoard();
    // The lock taken (true) or released, announced on control slot `slot` (0
    // at a client: the host), or released locally at the end of a session.
    void ApplyLock(bool locked, int slot = 0);
    // At the host: the peer on this control slot left or its connection
    // dropped. If it was the last to ask for the lock, the lock is released
    // and the release announced, so the other boards do not stay locked.
    void peerLeft(int slot);
    // This participant is in the middle of its own stroke.
    bool isDrawing() const { return m_lock.ownStroke(); }
    // At a client: a request for the lock went out and its release has not;
    // a client that leaves now sends "B:False++" first.
    bool lockRequested() const { return m_lock.owesRelease(); }
    // A stroke is under way, this participant's or somebody else's: a press
    // does not start another.
    bool blnBoardLocked() const { return m_lock.refusesStrokes(); }
    int intMoveCount() const { return m_moveCount; }
    // The lock border `shpBorder`: yellow while locked, black when free.
    bool borderLocked() const { return m_lock.shown(); }
    std::uint32_t borderColour() const { return borderLocked() ? kBorderLocked : kBorderUnlocked; }

    // ------------------------------------------------------------ tools and markers

    Tool picTool() const { return m_tool; }
    int indicatorPosition() const { return indicatorLeft(m_tool); }
    // Selects a tool with the click sound (also when it is already selected).
    void selectTool(Tool tool);
    // A tool button let go: the left button selects the tool, the right
    // button opens the colour dialog for the pen and the markers. The eraser
    // takes only the left button (its click).
    void toolReleased(Tool tool, Qt::MouseButton button);
    // ChoosePenColor, ChooseAttackColor, ChooseDefendColor.
    void chooseColour(Tool tool);
    // Gives a tool a colour: the pen takes it as it is, a marker through
    // TintPicture (black becomes 1); the eraser has none.
    void setToolColour(Tool tool, std::uint32_t colour);
    // The roster's double-click: the colour goes to the selected tool.
    void applyColourToSelectedTool(std::uint32_t colour) { setToolColour(m_tool, colour); }
    std::uint32_t toolColour(Tool tool) const;
    // The marker tool's picture in its colour, for its button; null for the
    // pen and the eraser.
    QImage toolPicture(Tool tool) const;
    // Draws a marker centred on the point: AND with the mask, then OR with the
    // picture.
    void StampMarker(const QImage& marker, const QImage& mask, QPoint centre);

    // ------------------------------------------------------------ class icons

    // A class icon dropped on the board from the palette: stamped centred on
    // the point and sent as a G item. An unknown code does nothing and sends
    // nothing. Neither the lock nor the session state governs it.
    bool dropClass(const QString& code, QPoint p);
    // The staging square `picVarClass` that class icons are stamped from, and
    // the colour it shows when it holds no icon.
    const QImage& picVarClass() const { return m_varClass; }
    std::uint32_t stagingBackground() const { return m_stagingBackground; }
    // The last class dragged onto the board.
    QString strDragClass() const { return m_dragClass; }

    // ------------------------------------------------------------ zoom

    // Rebuilds the board from the clean map at factor 1 or 2, wiping every
    // drawing, and at the host announces the factor to every peer. Any other
    // factor, and a 2x board that would pass kMaxCoordinate, is ignored.
    void ApplyZoom(int factor);
    // The zoom as the selector names it ("1x", "2x"), chosen here.
    void zoomTo(const QString& text);
    // The factor the board is shown at, which the zoom selector `cboZoom` shows.
    int zoomFactor() const { return m_zoomFactor; }

    // ------------------------------------------------------------ clearing

    // Wipes every drawing, leaving the clean map at the current zoom; at the
    // host the clear goes to every peer. Also runs for a received "O++".
    void clear();

  signals:
    // Pixels of `picMap` changed inside this rectangle.
    void changed(const QRect& rect);
    // `picMap` was given a new picture (zoom, map, load, clear): the window
    // lays itself out for the board's size and keeps the board in its frame.
    void boardResized(const QSize& size);
    // The lock border turned yellow (true) or black (false).
    void lockChanged(bool locked);
    // A tool was selected; the indicator goes to this left position (twips).
    void toolSelected(Tool tool, int indicatorLeftTwips);
    // A tool got a new colour (and a marker a new picture).
    void toolColourChanged(Tool tool, std::uint32_t colour);
    // The zoom factor changed (zoom, map, load).
    void zoomChanged(int factor);
    // Everything drawn is gone: the board shows a clean picture again (a
    // clear, a zoom, a map, a loaded board).
    void wiped();

  private:
    bool isHost() const;
    // At the host: `holder` takes the lock (DrawLock::kHostItself for the
    // host's own stroke) and every peer is told.
    void takeLock(int holder);
    // Runs a change of the lock and turns the border with it.
    template <typename Change> void changeLock(Change change);
    void setZoom(int factor);
    void eraseAt(QPoint p);
    void placeMarker(QPoint p);
    void renderMarker(const QString& kind, std::uint32_t colour, QPoint p);
    void renderClass(const QString& code, QPoint p);
    QImage classIcon(const QString& code);
    void stageClass(const QImage& icon);
    void stampStaged(QPoint centre);
    void showChange(QRect r);
    void resetBoardTo(const QImage& picture);
    void playClick();

    SessionLink& m_link;
    Prompts* m_prompts = nullptr;
    std::function<void()> m_click;

    // The three canvases.
    Canvas m_map;
    Canvas m_eraseGuide;
    Canvas m_zoom;
    int m_zoomFactor = 1;

    // Stroke state: the drawing lock, and the moves drawn since the last one
    // that was sent.
    DrawLock m_lock;
    int m_moveCount = 0;

    // Tools: the pen's colour, and per marker its colour, the picture on its
    // button, the transfer picture for received markers, and the mask.
    struct Marker {
        std::uint32_t colour = 0;
        QImage picture;
        QImage transfer;
        QImage mask;
    };
    Tool m_tool = Tool::Attack;
    std::uint32_t m_penColour = kStartPenColour;
    Marker m_attack;
    Marker m_defend;
    Marker& marker(Tool tool) { return tool == Tool::Defend ? m_defend : m_attack; }
    const Marker& marker(Tool tool) const { return tool == Tool::Defend ? m_defend : m_attack; }

    // Class icons: the staging square, its empty colour, the icons by code.
    QImage m_varClass;
    std::uint32_t m_stagingBackground = 0x00FFFFFF;
    QHash<QString, QImage> m_classIcons;
    QString m_dragClass;
};

} // namespace kelvarn
