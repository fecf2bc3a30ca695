#include "chat/frm_chat.h"

#include "widgets/widgets.h"

#include "common/units.h"

#include <QCloseEvent>
#include <QFont>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace kelvarn {

namespace {
constexpr std::uint32_t kWindowBack = 0x00808080;
constexpr std::uint32_t kLogBack = 0x00515151;
constexpr std::uint32_t kLogText = 0x000080FF;
constexpr std::uint32_t kInputBack = 0x00404040;
constexpr std::uint32_t kInputText = 0x00CBD3DE;
constexpr double kFontPoints = 8.25;

// A light speech bubble, for when the drawn icon is not among the resources.
QIcon fallbackIcon() {
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 1.5, 13, 9), 3, 3);
    QPolygonF tail;
    tail << QPointF(4, 10) << QPointF(3.5, 14.5) << QPointF(8, 10);
    bubble.addPolygon(tail);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(235, 235, 235));
    p.drawPath(bubble.simplified());
    return QIcon(pix);
}

// Twips of a client size, then back to pixels; sizes never go below zero.
QRect rectTw(int left, int top, int width, int height) {
    return twipsRect(left, top, std::max(0, width), std::max(0, height));
}
} // namespace

ChatLayout chatLayout(QSize clientPx) {
    const int w = toTwips(clientPx.width());
    const int h = toTwips(clientPx.height());
    ChatLayout l;
    l.log = rectTw(240, 120, w - 600, h - 705);
    l.input = rectTw(240, h - 450, w - 1545, 285);
    l.send = rectTw(w - 1200, h - 450, 810, 300);
    return l;
}

frmChat::frmChat(QWidget* owner)
    // A dialog in the desktop's eyes, so that it stays with its owner and
    // above it, with every button of an ordinary window.
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint) {
    setWindowTitle(QString::fromLatin1(kCaption));
    const QIcon drawn(QString::fromLatin1(kWindowIcon));
    setWindowIcon(drawn.availableSizes().isEmpty() ? fallbackIcon() : drawn);
    setColours(this, kWindowBack, kWindowBack);

    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("txtSendChat"));
    m_input->setFont(verdana(kFontPoints));
    m_input->setFrame(true);
    setColours(m_input, kInputBack, kInputText);

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("txtChatLog"));
    m_log->setReadOnly(true);
    m_log->setFont(verdana(kFontPoints));
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines come from other people: they are text, never markup.
    m_log->setUndoRedoEnabled(false);
    setColours(m_log, kLogBack, kLogText);

    // A picture button like those of the main window: it sits a pixel lower
    // and to the right while pressed.
    auto* send = new PictureButton(this, QString::fromLatin1(kSendPicture), QStringLiteral("Send"),
                                   QSize(54, 20));
    send->setObjectName(QStringLiteral("imgSend"));
    m_send = send;

    // The input box comes first, so it has the focus when the window opens.
    setTabOrder(m_input, m_log);

    connect(m_input, &QLineEdit::returnPressed, this, &frmChat::submit);
    connect(m_send, &PictureButton::clicked, this, [this](Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            submit();
    });

    resize(twips(kClientWidthTwips), twips(kClientHeightTwips));
    keepMinimumSize();
    layoutControls();
}

void frmChat::appendLogLine(const QString& line) {
    QTextCursor cursor = m_log->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line + QLatin1Char('\n'));
    m_log->setTextCursor(cursor);
    m_log->ensureCursorVisible();
}

void frmChat::showLog(const QStringList& lines) {
    m_log->clear();
    for (const QString& line : lines)
        appendLogLine(line);
}

void frmChat::submit() {
    // The box is emptied before anything is sent: sending lets other events
    // run, and what the user types meanwhile must not be wiped afterwards.
    const QString typed = m_input->text();
    m_input->clear();
    emit sendRequested(typed);
}

void frmChat::closeEvent(QCloseEvent* event) {
    if (isVisible() && !m_closeAllowed) {
        hide();
        event->ignore();
        return;
    }
    event->accept();
}

void frmChat::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    keepMinimumSize();
    m_input->setFocus();
}

void frmChat::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isMinimized())
        return;
    keepMinimumSize();
    const QSize min = minimumSize();
    if (width() < min.width() || height() < min.height()) {
        // Raises this event again with the snapped size.
        resize(std::max(width(), min.width()), std::max(height(), min.height()));
        return;
    }
    layoutControls();
}

void frmChat::keepMinimumSize() {
    // The smallest size counts the frame; the frame is known only once the
    // window is shown, and is nothing before.
    const QSize frame = isWindow() && isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    const QSize min(std::max(1, twips(kMinOuterWidthTwips) - std::max(0, frame.width())),
                    std::max(1, twips(kMinOuterHeightTwips) - std::max(0, frame.height())));
    if (minimumSize() != min)
        setMinimumSize(min);
}

void frmChat::layoutControls() {
    const ChatLayout l = chatLayout(size());
    m_log->setGeometry(l.log);
    m_input->setGeometry(l.input);
    m_send->resize(l.send.size());
    m_send->setResting(l.send.topLeft());
}

} // namespace kelvarn
