#include "chat/chat_window.h"

#include "chat/chat.h"
#include "widgets/placement.h"

#include <QScreen>

namespace kelvarn {

ChatWindowHost::ChatWindowHost(Chat& chat, QWidget* owner)
    : QObject(owner), m_chat(chat), m_owner(owner) {
    m_chat.setSeenSource(
        [self = QPointer<ChatWindowHost>(this)] { return self && self->isShown(); });
    connect(&m_chat, &Chat::lineLogged, this, &ChatWindowHost::showLine);
    connect(&m_chat, &Chat::lineExtended, this, [this] {
        if (m_window)
            m_window->showLog(m_chat.lines());
    });
}

ChatWindowHost::~ChatWindowHost() {
    // A window with an owner goes with it; one without goes with this host.
    if (m_window && !m_window->parent())
        delete m_window.data();
}

void ChatWindowHost::openWindow() {
    m_chat.acknowledge();
    frmChat* w = ensureWindow();
    if (!w)
        return;
    if (!m_placed) {
        m_placed = true;
        placeBesideOwner();
    }
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
}

void ChatWindowHost::placeBesideOwner() {
    if (!m_owner || !m_owner->isVisible())
        return;
    QScreen* screen = m_owner->screen();
    if (!screen)
        return;
    // The chat window's frame is not known before it is first shown; it is
    // taken to be that of its owner, whose the desktop draws alike.
    const QSize frameExtra = m_owner->frameGeometry().size() - m_owner->size();
    const QSize frame = m_window->size() + frameExtra;
    const QPoint frameAt =
        besideWindow(m_owner->frameGeometry(), frame, screen->availableGeometry());
    // Placed by its client area, as the desktop keeps it when moved later.
    const QPoint margin = m_owner->geometry().topLeft() - m_owner->frameGeometry().topLeft();
    m_window->setGeometry(QRect(frameAt + margin, m_window->size()));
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
    frmChat* w = m_window;
    m_window = nullptr;
    w->deleteLater();
}

frmChat* ChatWindowHost::ensureWindow() {
    if (m_closed)
        return nullptr;
    if (!m_window) {
        m_window = new frmChat(m_owner);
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
