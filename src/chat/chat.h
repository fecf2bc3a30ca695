#pragma once

#include "chat/repeated_history.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

namespace kelvarn {

class SessionLink;

// The chat of a session. The host is the hub: a client sends its line to the
// host alone, and the host sends every line it writes or receives to every
// connected peer, the author included, so each log shows each line once and
// in the host's order. Lines are logged here; the chat window shows the log.
class Chat final : public QObject {
    Q_OBJECT
  public:
    // Lines arriving after a rejoin are held while it is not yet clear which
    // repeat the log; a pause this long in them, and in the board items
    // that come before them, ends the repeats.
    static constexpr int kRepeatPauseMs = 2000;

    explicit Chat(SessionLink& link, QObject* parent = nullptr);

    // Where the sender name comes from: the user name box, read at sending.
    void setUserNameSource(std::function<QString()> source);
    // Whether the chat window is in view: a line logged while it is not
    // raises the alert.
    void setSeenSource(std::function<bool()> seen);
    // Sender name, ": ", typed text; nothing is escaped.
    static QString buildChatLine(const QString& userName, const QString& text);

    // Sends a line as the role requires: the host to every connected peer and
    // into its own log; a client to the host only, its log gets the line when
    // the host sends it back; outside a session, nowhere.
    void SendChatLine(const QString& line);
    // What the user typed into the chat window, sent under the user name.
    void sendTyped(const QString& typedText);
    // A line the host sent or a peer sent to the host (the text after "C:"),
    // from the given slot. The host passes it on to every connected peer, then
    // it is logged; unseen, it raises the alert.
    void ApplyChatLine(const QString& line, int slot = 0);
    // The late rest of the line last received from the slot: that line goes
    // on in the log (the session passes the rest on to the peers). Without
    // such a line the rest is a line of its own.
    void ApplyChatRest(const QString& rest, int slot = 0);
    // This client is back after a drop: the host's last lines, which it has
    // mostly logged already, come again, and those are not logged twice.
    void expectRepeatedHistory();
    // The board is being brought up to date: the history comes after that,
    // so the wait for it goes on.
    void boardTraffic();
    // The chat button was pressed: the alert goes.
    void acknowledge() { setAlert(false); }

    // The log: every line followed by CR LF.
    QString log() const;
    // The lines of the log, in order.
    QStringList lines() const { return m_lines; }
    // True while the chat button shows the alert picture ("ChatAlert"; else "Chat").
    bool alert() const { return m_alert; }

  signals:
    // A line was added to the log.
    void lineLogged(const QString& line);
    // The line at `index` of the log went on and now reads `line`.
    void lineExtended(int index, const QString& line);
    // The chat button's picture changes: true for "ChatAlert", false for "Chat".
    void alertChanged(bool alert);

  private:
    void receive(const QString& line, int slot);
    void settleRepeats();
    void logLine(const QString& line);
    void setAlert(bool alert);

    SessionLink& m_link;
    std::function<QString()> m_userName;
    std::function<bool()> m_seen;
    QStringList m_lines;
    QHash<int, qsizetype> m_lastFrom; // slot -> index of the line last received from it
    bool m_alert = false;
    RepeatedHistory m_repeats;
    int m_repeatsFrom = 0; // the slot the held lines came from
    QTimer* m_repeatPause = nullptr;
};

} // namespace kelvarn
