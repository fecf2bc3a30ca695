/*
 * Connects to a Session's signals the way the main window does. A state change is mapped to status
 * text and to which buttons are shown. A failure is turned into a scripted message, plus flagged
 * boxes and a focus call. Every other signal is appended to calls as one line. Map and zoom are
 * written back to the session as the window would. The public fields stand for the form boxes, and
 * form() reads them, so a test edits them before calling StartHost or Connect.
 */
#pragma once

#include "scripted_prompts.h"
#include "session/session.h"
#include "shell/session_words.h"

#include <QStringList>

namespace kelvarn::test {

// Stands where the main window stands next to a Session: holds the texts of
// the session boxes, shows failures through scripted prompts, follows the
// state as the window's label and buttons would, and records every other
// signal as one line of text.
class SessionRecorder {
  public:
    // Defaults for the form boxes; host and join use the same port so one recorder can host and
    // join alike.
    QString user = QStringLiteral("Ann");
    QString hostPort = QStringLiteral("49278");
    QString address = QStringLiteral("127.0.0.1");
    QString joinPort = QStringLiteral("49278");
    QString status;
    // True to start with, as on a window that has not yet seen any state change.
    bool hostOnlyShown = true, connectShown = true, hostStartShown = true;
    bool drawing = false; // this participant is in its own stroke
    QList<FormBox> flagged;
    QStringList calls;

    SessionRecorder(Session& session, ScriptedPrompts& prompts) {
        Session* s = &session;
        // The session asks this whenever it needs to know whether this participant is drawing, so
        // a test flips drawing to steer it.
        session.setOwnStrokeQuery([this] { return drawing; });
        QObject::connect(s, &Session::stateChanged, [this](ConnectionState state) {
            status = statusText(state);
            const bool client =
                state == ConnectionState::Connected || state == ConnectionState::Reconnecting;
            hostOnlyShown = !client;
            // Connect is hidden while the session is a client and also while it is Waiting.
            connectShown = !client && state != ConnectionState::Waiting;
            // The host-start button hides only in HostReady.
            hostStartShown = state != ConnectionState::HostReady;
        });
        QObject::connect(s, &Session::failed, [this, &prompts](const SessionFailure& failure) {
            const FailureWords f = wordsFor(failure);
            prompts.message(f.title, f.text,
                            f.critical ? Prompts::Icon::Critical : Prompts::Icon::None);
            // Flagged boxes pile up across failures; nothing here clears them.
            flagged += f.flagged;
            if (f.focus == FormBox::UserName)
                calls << "focusUserName";
            if (f.focus == FormBox::HostPort)
                calls << "focusHostPort";
        });
        QObject::connect(s, &Session::hostingStarted,
                         [this](const QString& n) { calls << "ResetRosterWithHost " + n; });
        QObject::connect(s, &Session::rosterEmptied, [this] { calls << "EmptyRoster"; });
        QObject::connect(s, &Session::peerNamed, [this](const QString& name, int slot) {
            calls << QStringLiteral("AddPeerUser %1 %2").arg(name).arg(slot);
        });
        QObject::connect(s, &Session::peerLeft,
                         [this](int slot) { calls << QStringLiteral("peerLeft %1").arg(slot); });
        QObject::connect(s, &Session::userListReceived, [this](const auto& rows) {
            calls << QStringLiteral("ApplyUserList %1").arg(rows.size());
        });
        QObject::connect(s, &Session::userColorReceived, [this](const wire::UserColor& c) {
            calls << QStringLiteral("ApplyUserColor %1 %2 %3").arg(c.name, c.slot).arg(c.color);
        });
        QObject::connect(s, &Session::userClassReceived, [this](const wire::UserClass& c) {
            calls << QStringLiteral("ApplyUserClass %1 %2 %3").arg(c.name, c.slot, c.code);
        });
        QObject::connect(s, &Session::itemReceived, [this](const wire::BoardItem& item, int slot) {
            calls
                << QStringLiteral("Item %1 %2").arg(QString::fromLatin1(wireText(item))).arg(slot);
        });
        QObject::connect(s, &Session::lockReceived, [this](bool locked, int slot) {
            calls << QStringLiteral("Lock %1 %2").arg(locked ? "true" : "false").arg(slot);
        });
        // The map is handed back to the session, so the session's board map follows what arrived,
        // as with the window.
        QObject::connect(s, &Session::mapReceived, [this, s](const QString& name) {
            calls << "ApplyMap " + name;
            s->setBoardMap(name);
        });
        // The zoom is handed back the same way.
        QObject::connect(s, &Session::zoomReceived, [this, s](int factor) {
            calls << QStringLiteral("ApplyZoom %1").arg(factor);
            s->setBoardZoom(factor);
        });
        QObject::connect(s, &Session::clearReceived, [this] { calls << "Clear"; });
        QObject::connect(s, &Session::chatReceived,
                         [this](const QString& line) { calls << "Chat " + line; });
        QObject::connect(s, &Session::chatRestReceived,
                         [this](const QString& rest) { calls << "ChatRest " + rest; });
        QObject::connect(s, &Session::peerNameCompleted, [this](const QString& name, int slot) {
            calls << QStringLiteral("CompletePeerName %1 %2").arg(name).arg(slot);
        });
    }

    // Builds the form from the four boxes in the order SessionForm takes them.
    SessionForm form() const { return SessionForm{user, hostPort, address, joinPort}; }
    // Matches a whole recorded line only, never a part of one.
    bool called(const QString& line) const { return calls.contains(line); }

    // An item as it would travel again.
    static QByteArray wireText(const wire::BoardItem& item) { return wire::encode(item); }
};

} // namespace kelvarn::test
