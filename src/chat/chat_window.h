#pragma once

#include "chat/frm_chat.h"

#include <QObject>
#include <QPointer>

namespace kelvarn {

class Chat;

// Keeps the chat window of the main window: made on first use (hidden when a
// line comes first), shown by the chat button, hidden rather than closed by
// its close box, and closed for good with the main window. It shows the chat's
// log and hands typed lines to the chat.
//
// The window belongs to its owner, the main window: a desktop keeps it with
// the owner and above it, and it first opens beside the owner rather than
// over the board.
class ChatWindowHost final : public QObject {
    Q_OBJECT
  public:
    // `owner` is the main window, or null for a window of its own.
    explicit ChatWindowHost(Chat& chat, QWidget* owner = nullptr);
    ~ChatWindowHost() override;

    // The alert is acknowledged (the chat button gets its normal picture
    // back), then the window is shown modeless and brought forward as far as
    // the platform allows (raised and activated; where raising is not
    // allowed, activation asks the desktop).
    void openWindow();
    // The main window is closing: the chat window is hidden, then closed for
    // good.
    void closeWindow();
    // The window, or null before its first use and after closeWindow().
    frmChat* window() const { return m_window; }
    bool isShown() const { return m_window && m_window->isVisible(); }

  private:
    frmChat* ensureWindow();
    void showLine(const QString& line);
    void placeBesideOwner();

    Chat& m_chat;
    QPointer<QWidget> m_owner;
    bool m_closed = false;
    bool m_placed = false;
    // Owned by the owner window through Qt parenthood, or by this host when
    // there is no owner; the QPointer notices if anything else destroys it.
    QPointer<frmChat> m_window;
};

} // namespace kelvarn
