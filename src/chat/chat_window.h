#pragma once

#include "chat/frm_chat.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace kelvarn {

class Chat;

// Keeps the chat window of the main window: made on first use (hidden when a
// line comes first), shown by the chat button, hidden rather than closed by
// its close box, and closed for good with the main window. It shows the chat's
// log and hands typed lines to the chat.
class ChatWindowHost final : public QObject {
    Q_OBJECT
  public:
    explicit ChatWindowHost(Chat& chat, QObject* parent = nullptr);
    ~ChatWindowHost() override;

    // The chat button: back to the normal picture, then the window shown
    // modeless (brought to the front when it is already shown).
    void imgChat_Click();
    // The main window is closing: the chat window is hidden, then closed for
    // good.
    void closeWindow();
    // The window, or null before its first use and after closeWindow().
    frmChat* window() const { return m_window; }
    bool isShown() const { return m_window && m_window->isVisible(); }

  private:
    frmChat* ensureWindow();
    void showLine(const QString& line);

    Chat& m_chat;
    bool m_closed = false;
    // The window has no parent (it is a top-level window of its own), so it
    // is owned here; the QPointer notices if anything else destroys it.
    std::unique_ptr<frmChat> m_owned;
    QPointer<frmChat> m_window;
};

} // namespace kelvarn
