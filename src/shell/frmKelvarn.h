#pragma once

#include "session/session.h"
#include "shell/main_controls.h"
#include "shell/session_words.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace kelvarn {

class AddressDiscovery;
class BoardAccess;
class Board;
class BoardView;
class Chat;
class ChatWindowHost;
class ClassPalette;
class MapSelection;
class SavedBoards;
class Platform;
class Prompts;
class Roster;
class frmInfo;

// The main window: owns every control and every subsystem and wires them
// together: the session's signals to the subsystems, the controls to both. It
// is a switchboard; the work happens in the subsystems.
class frmKelvarn : public QWidget {
    Q_OBJECT
  public:
    // Prompts and platform are the seams of dialogs and the outside world; the
    // window does not own them.
    frmKelvarn(Prompts& prompts, Platform& platform, QWidget* parent = nullptr);
    ~frmKelvarn() override;

    Session& session() { return *m_session; }
    Roster& roster() { return *m_roster; }
    Chat& chat() { return *m_chat; }
    ChatWindowHost& chatWindow() { return *m_chatWindow; }
    AddressDiscovery& addressDiscovery() { return *m_address; }
    Board& board() { return *m_board; }
    BoardView& boardView() { return *m_boardView; }
    MapSelection& maps() { return *m_maps; }
    SavedBoards& savedBoards() { return *m_saved; }
    MainControls& controls() { return c; }

    // The start-up sequence, run once before the window is shown.
    void Form_Load();

    // The session boxes as the user left them.
    SessionForm sessionForm() const;

    // Handlers of the controls: panel buttons and session actions, the
    // board's selectors and buttons, roster editing. The work happens in the
    // subsystems.
    void imgHost_Click();
    void imgBackHost_Click();
    void imgJoin_Click();
    void imgBackJoin_Click();
    void imgHostStart_Click();
    void imgConnect_Click();
    void imgClientDisconnect_Click();
    void imgHostDisconnect_Click();
    void imgInfo_Click();
    void imgChat_Click();
    void cboMap_Click(const QString& name);
    void cboZoom_Click(const QString& text);
    void imgClear_Click();
    void imgSave_Click();
    void imgLoad_Click();
    void imgPlayerAdd_Click();
    void imgPlayerRemove_Click();
    void imgText_MouseUp(Qt::MouseButton button);
    // Re-places the window's parts for the client size and the board's size.
    void LayoutMainWindow();
    // True where nothing but the window's own grey shows: only a press there
    // moves the window.
    bool isBareBackground(QPoint p) const;
    frmInfo* infoWindow() const;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void wireSession();
    void wireControls();
    void wireBoard();
    void showSessionState(ConnectionState state);
    void showFailure(const SessionFailure& failure);
    QWidget* box(FormBox box) const;
    void showTool(int tool);
    void setBoxColour(QWidget* box, std::uint32_t colour);
    void Form_Unload();

    Prompts& m_prompts;
    Platform& m_platform;
    MainControls c;
    std::unique_ptr<Session> m_session;
    Roster* m_roster = nullptr;
    Chat* m_chat = nullptr;
    ChatWindowHost* m_chatWindow = nullptr;
    AddressDiscovery* m_address = nullptr;
    Board* m_board = nullptr;
    BoardView* m_boardView = nullptr;
    ClassPalette* m_palette = nullptr;
    MapSelection* m_maps = nullptr;
    std::unique_ptr<BoardAccess> m_boardAccess;
    std::unique_ptr<SavedBoards> m_saved;
    QPointer<frmInfo> m_info;
    bool m_dataErrorOpen = false;
    bool m_pickingMap = false; // a map pick is being announced: layout and "1x" wait
};

} // namespace kelvarn
