#include "chat/chat_window.h"

#include "chat/chat.h"

namespace kelvarn {

ChatWindowHost::ChatWindowHost(Chat& chat, QObject* parent) : QObject(parent), m_chat(chat) {
    m_chat.setSeenSource(
        [self = QPointer<ChatWindowHost>(this)] { return self && self->isShown(); });
    connect(&m_chat, &Chat::lineLogged, this, &ChatWindowHost::showLine);
    connect(&m_chat, &Chat::lineExtended, this, [this] {
        if (m_window)
            m_window->showLog(m_chat.lines());
    });
}

ChatWindowHost::~ChatWindowHost() = default;

void ChatWindowHost::imgChat_Click() {
    m_chat.acknowledge();
    frmChat* w = ensureWindow();
    if (!w)
        return;
    w->show();
    if (w->isMinimized())
        w->showNormal();
    w->raise();
    w->activateWindow();
}

void ChatWindowHost::closeWindow() {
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

frmChat* ChatWindowHost::ensureWindow() {
    if (m_closed)
        return nullptr;
    if (!m_window) {
        m_owned = std::make_unique<frmChat>();
        m_window = m_owned.get();
        // A window made after lines were logged shows them all.
        for (const QString& line : m_chat.lines())
            m_window->appendLogLine(line);
        connect(m_window, &frmChat::sendRequested, &m_chat, &Chat::sendTyped);
    }
    return m_window;
}

void ChatWindowHost::showLine(const QString& line) {
    // A window made now shows the whole log, this line included.
    if (!m_window) {
        ensureWindow();
        return;
    }
    m_window->appendLogLine(line);
}

} // namespace kelvarn
