#pragma once

#include "chat/frm_chat.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace kelvarn {

class SessionLink;

// The chat of a session. The host is the hub: a client sends its line to the
// host alone, and the host sends every line it writes or receives to every
// connected peer, the author included, so each log shows each line once and
// in the host's order. Lines are logged into the chat window, which is made
// on first use (hidden when a line comes first) and lives, with its log,
// until the main window closes.
class Chat final : public QObject {
    Q_OBJECT
public:
    // Keys of the chat button's two pictures.
    static constexpr char kPictureNormal[] = "Chat";
    static constexpr char kPictureAlert[] = "ChatAlert";

    explicit Chat(SessionLink& link, QObject* parent = nullptr);
    ~Chat() override;

    // Where the sender name comes from: the user name box, read at sending.
    void setUserNameSource(std::function<QString()> source);
    // Sender name, ": ", typed text; nothing is escaped.
    static QString buildChatLine(const QString& userName, const QString& text);

    // The chat button: back to the normal picture, then the window shown
    // modeless (brought to the front when it is already shown).
    void imgChat_Click();
    // Sends a line as the role requires: the host to every connected peer and
    // into its own log; a client to the host only, its log gets the line when
    // the host sends it back; outside a session, nowhere.
    void SendChatLine(const QString& line);
    // A line the host sent or a peer sent to the host (the text after "C:").
    // The host passes it on to every connected peer, then it is logged; unseen,
    // it raises the alert.
    void ApplyChatLine(const QString& line);
    // The main window is closing: the chat window is hidden, then closed for
    // good.
    void closeWindow();

    // The log: every line followed by CR LF.
    QString log() const { return m_log; }
    // True while the chat button shows the alert picture.
    bool alert() const { return m_alert; }
    QString pictureKey() const;
    // The window, or null before its first use and after closeWindow().
    frmChat* window() const { return m_window; }

signals:
    // The chat button's picture changes: true for "ChatAlert", false for "Chat".
    void alertChanged(bool alert);

private:
    frmChat* ensureWindow();
    void logLine(const QString& line);
    void setAlert(bool alert);
    void onSendRequested(const QString& typedText);

    SessionLink& m_link;
    std::function<QString()> m_userName;
    QString m_log;
    bool m_alert = false;
    bool m_closed = false;
    // The window has no parent (it is a top-level window of its own), so it
    // is owned here; the QPointer notices if anything else destroys it.
    std::unique_ptr<frmChat> m_owned;
    QPointer<frmChat> m_window;
};

} // namespace kelvarn
