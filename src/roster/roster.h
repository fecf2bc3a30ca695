#pragma once

#include "roster/roster_model.h"
#include "wire/messages.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace kelvarn {

class Prompts;
class SessionLink;

// The roster subsystem: the grid's rows, the roster packets, and the editing
// that the host (and, for local things, everybody) does on the grid. The host
// owns the roster and announces it; a client only shows what it is told.
//
// The grid's current cell lives in selectionModel(), which the view shares, so
// every action that works on "the current row" behaves the same with or
// without a widget.
class Roster final : public QObject {
    Q_OBJECT
  public:
    // The host's own row is its user name followed by this.
    static constexpr QLatin1String kHostSuffix{" - Host"};
    static constexpr QLatin1String kAddBotTitle{"Add Player"};
    static constexpr QLatin1String kAddBotPrompt{"Enter player name."};
    // An answer of exactly this adds nothing, like a cancelled box.
    static constexpr QLatin1String kCancelAnswer{"Cancel"};
    // Longest name a peer's row takes; the rest of a longer name is cut off.
    static constexpr int kMaxPeerNameLength = 64;

    Roster(SessionLink& link, Prompts& prompts, QObject* parent = nullptr);

    RosterModel* model() const { return m_model; }
    QItemSelectionModel* selectionModel() const { return m_selection; }

    // Where the present text of the user-name box is read: Remove Bot spares
    // the row that still carries it as the host's own.
    void setUserNameSource(std::function<QString()> source);

    // ---- called by the session

    // Hosting starts: the grid holds the host's own row only.
    void resetWithHostRow(const QString& userName);
    // Leaving or stopping by the participant's own action.
    void clearRows();

    // At the host, on the name the peer in control slot `slot` sent ("N:"):
    // appends the peer's row and announces the roster to every peer. A slot
    // gets one row: an empty name, or a name from a slot that already has its
    // row, is ignored.
    void AddPeerUser(const QString& name, int slot);
    // At the host: the peer's name came in two pieces and its row got the
    // first; the row takes the whole name and the roster is announced again.
    void CompletePeerName(const QString& name, int slot);
    // At the host: the roster as a U packet to every connected peer.
    void SendUserList();
    // At a client, on "U": the grid becomes the rows the host announced.
    void ApplyUserList(const std::vector<wire::RosterRecord>& rows);
    // At the host, once the peer in `slot` has gone (with "D:Disconnect" or
    // without): removes its rows and announces the roster. Safe to call again
    // for a slot that has no row.
    void RemovePeerUser(int slot);
    // At a client, on "R:" and "W:": the matching rows change; nothing is sent.
    void ApplyUserColor(const wire::UserColor& change);
    void ApplyUserClass(const wire::UserClass& change);

    // The class code of the current row, "NA" when its class cell is empty.
    QString GetClassCode() const;

    // ---- the current cell (row 0, column 0 whenever there are rows and none was chosen)

    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column);

    // ---- called by the grid

    // A class icon of the palette dropped on `row`.
    void dropClass(int row, const QString& code);
    // A mouse button released over a cell.
    void cellMouseUp(int row, int column, Qt::MouseButton button);
    // Moves the current row one place up (-1) or down (+1); it stays current.
    void moveCurrentRow(int step);
    // A double-click: the current cell's colour goes to the selected tool.
    void applyCurrentCellColor();

  public slots:
    // Asks for a name and appends a row without a slot (a bot); the host
    // announces the roster.
    void addBot();
    // Removes the current row: a bot's row goes, a connected player is sent
    // away once the host confirms, and the host's own row stays.
    void removeCurrentRow();
    // The current cell's text colour steps on. Nothing without rows.
    void stepTextColor();
    // Every row back to the grid's text colour, and the grid's colour steps
    // on. Nothing without rows.
    void stepGridTextColor();

  signals:
    // The host confirmed that the connected player on this control slot is to
    // be sent away; the session does it and reports the player gone.
    void peerRemovalRequested(int slot);
    // A row's colour (0x00BBGGRR, 0 when none was chosen) for the selected
    // drawing tool: the pen takes it, a marker tool is tinted with it.
    void toolColorChosen(quint32 color);

  private:
    bool isHost() const;
    bool isClient() const;
    QString hostRowName(const QString& userName) const;
    void ensureCurrentCell();
    void announceClass(int row);
    void chooseRowColor(int row);
    bool askToRemovePeer(QString name, int slot);

    SessionLink& m_link;
    Prompts& m_prompts;
    RosterModel* m_model;
    QItemSelectionModel* m_selection;
    std::function<QString()> m_userName;
};

} // namespace kelvarn
