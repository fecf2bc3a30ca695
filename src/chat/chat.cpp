/*
 * Logs chat lines and relays them, with the host as hub. After a rejoin, incoming lines pass
 * through m_repeats, and only those it hands back are received. A pause of kRepeatPauseMs without
 * chat or board traffic makes settleRepeats end the hold. receive records, per slot, the log index
 * of each line so that a later rest can extend it. A received line or rest raises the alert while
 * the seen source is unset or returns false.
 */
#include "chat/chat.h"

#include "session/chat_history.h"
#include "session/link.h"
#include "wire/messages.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace kelvarn {

namespace {
// Follows every line in log(), so the text ends with a line end and is empty for an empty log.
const QString kLineEnd = QStringLiteral("\r\n");
} // namespace

Chat::Chat(SessionLink& link, QObject* parent) : QObject(parent), m_link(link) {
    m_repeatPause = new QTimer(this);
    m_repeatPause->setSingleShot(true);
    m_repeatPause->setInterval(kRepeatPauseMs);
    // Held lines and board traffic restart this single-shot timer, so it fires only after a quiet
    // stretch.
    connect(m_repeatPause, &QTimer::timeout, this, &Chat::settleRepeats);
}

void Chat::setUserNameSource(std::function<QString()> source) {
    m_userName = std::move(source);
}

void Chat::setSeenSource(std::function<bool()> seen) {
    m_seen = std::move(seen);
}

QString Chat::buildChatLine(const QString& userName, const QString& text) {
    return userName + QStringLiteral(": ") + text;
}

QString Chat::log() const {
    QString all;
    for (const QString& line : m_lines)
        all += line + kLineEnd;
    return all;
}

void Chat::SendChatLine(const QString& line) {
    switch (m_link.role()) {
    case Role::Host:
        // The send loop lets other events run; the line is logged once its
        // own loop is done.
        m_link.announceToPeers(wire::Chat{line});
        logLine(line);
        break;
    case Role::Client:
        // No local log here; the line appears when the host sends it back.
        m_link.tellHost(wire::Chat{line});
        break;
    case Role::None:
        break;
    }
}

void Chat::sendTyped(const QString& typedText) {
    // Without a name source the name part is empty, so the line begins with ": ".
    SendChatLine(buildChatLine(m_userName ? m_userName() : QString(), typedText));
}

void Chat::ApplyChatLine(const QString& line, int slot) {
    if (m_link.role() == Role::Host)
        m_link.announceToPeers(wire::Chat{line});
    if (!m_repeats.active()) {
        receive(line, slot);
        return;
    }
    m_repeatsFrom = slot;
    // Each held line restarts the pause, so the hold lasts until the lines go quiet.
    m_repeatPause->start();
    // receive emits signals whose handlers may destroy this chat; the QPointer stops the loop
    // touching it afterwards.
    QPointer<Chat> alive(this);
    for (const QString& fresh : m_repeats.take(line))
        if (alive)
            receive(fresh, slot);
}

void Chat::expectRepeatedHistory() {
    // Lines still held from an earlier hold are settled first, so a new hold does not drop them.
    settleRepeats();
    m_repeats.begin(m_lines, int(ChatHistory::kMaxLines));
    if (m_repeats.active())
        m_repeatPause->start();
}

void Chat::boardTraffic() {
    if (m_repeats.active())
        m_repeatPause->start();
}

void Chat::settleRepeats() {
    m_repeatPause->stop();
    if (!m_repeats.active())
        return;
    QPointer<Chat> alive(this);
    for (const QString& fresh : m_repeats.settle())
        if (alive)
            receive(fresh, m_repeatsFrom);
}

void Chat::receive(const QString& line, int slot) {
    // Recorded before logLine appends, so the index is that of this line; a later line from the
    // same slot overwrites it.
    m_lastFrom.insert(slot, m_lines.size());
    logLine(line);
    if (!m_seen || !m_seen())
        setAlert(true);
}

void Chat::ApplyChatRest(const QString& rest, int slot) {
    // The rest belongs to the line last received, held or not.
    settleRepeats();
    const qsizetype index = m_lastFrom.value(slot, -1);
    // An unknown slot (-1) or an index past the log's end makes the rest a line of its own.
    if (index < 0 || index >= m_lines.size()) {
        logLine(rest);
    } else {
        m_lines[index] += rest;
        emit lineExtended(int(index), m_lines[index]);
    }
    if (!m_seen || !m_seen())
        setAlert(true);
}

void Chat::logLine(const QString& line) {
    m_lines.append(line);
    emit lineLogged(line);
}

void Chat::setAlert(bool alert) {
    // Emits only on a change, so several unseen lines give one alertChanged.
    if (m_alert == alert)
        return;
    m_alert = alert;
    emit alertChanged(alert);
}

} // namespace kelvarn
