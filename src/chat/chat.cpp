#include "chat/chat.h"

#include "chat/frm_chat.h"
#include "session/link.h"
#include "session/packets.h"

namespace kelvarn {

namespace {
const QString kHost = QStringLiteral("Host");
const QString kClient = QStringLiteral("Client");
const QString kLineEnd = QStringLiteral("\r\n");
} // namespace

Chat::Chat(SessionLink& link, QObject* parent) : QObject(parent), m_link(link) {}

Chat::~Chat() = default;

void Chat::setUserNameSource(std::function<QString()> source) {
    m_userName = std::move(source);
}

QString Chat::buildChatLine(const QString& userName, const QString& text) {
    return userName + QStringLiteral(": ") + text;
}

QString Chat::pictureKey() const {
    return QString::fromLatin1(m_alert ? kPictureAlert : kPictureNormal);
}

void Chat::imgChat_Click() {
    setAlert(false);
    frmChat* w = ensureWindow();
    if (!w)
        return;
    w->show();
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
}

void Chat::SendChatLine(const QString& line) {
    const QString role = m_link.role();
    if (role == kHost) {
        // The send loop lets other events run; the line is logged once its
        // own loop is done.
        m_link.sendToPeers(packets::chat(line));
        logLine(line);
    } else if (role == kClient) {
        m_link.sendToAllControl(packets::chat(line));
    }
}

void Chat::ApplyChatLine(const QString& line) {
    if (m_link.role() == kHost)
        m_link.sendToPeers(packets::chat(line));
    logLine(line);
    if (!m_window || !m_window->isVisible())
        setAlert(true);
}

void Chat::closeWindow() {
    m_closed = true;
    if (!m_window)
        return;
    m_window->hide();
    m_window->allowClose();
    m_window->close();
    // Not deleted here: a send loop further up the stack may still be
    // running inside this window's own handler.
    frmChat* w = m_owned.release();
    m_window = nullptr;
    if (w)
        w->deleteLater();
}

frmChat* Chat::ensureWindow() {
    if (m_closed)
        return nullptr;
    if (!m_window) {
        m_owned = std::make_unique<frmChat>();
        m_window = m_owned.get();
        // A window made after lines were logged shows them all.
        if (!m_log.isEmpty()) {
            const QStringList lines = m_log.split(kLineEnd);
            for (qsizetype i = 0; i + 1 < lines.size(); ++i)
                m_window->appendLogLine(lines[i]);
        }
        connect(m_window, &frmChat::sendRequested, this, &Chat::onSendRequested);
    }
    return m_window;
}

void Chat::logLine(const QString& line) {
    // The window first: a new window shows the log as it stood before this line.
    frmChat* w = ensureWindow();
    m_log += line;
    m_log += kLineEnd;
    if (w)
        w->appendLogLine(line);
}

void Chat::setAlert(bool alert) {
    if (m_alert == alert)
        return;
    m_alert = alert;
    emit alertChanged(alert);
}

void Chat::onSendRequested(const QString& typedText) {
    const QString name = m_userName ? m_userName() : QString();
    SendChatLine(buildChatLine(name, typedText));
}

} // namespace kelvarn
