#pragma once

// One player: a real Kelvarn process alone on an X server of its own, with
// its own program folder, driven through the mouse and the keyboard and
// judged by what its screen shows.

#include "main_window_layout.h"
#include "x_display.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>

namespace e2e {

// A colour written as the program writes it, 0x00BBGGRR.
constexpr QRgb fromBgr(std::uint32_t v) {
    return qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// How many pixels of the area have exactly this colour.
int countColour(const QImage& image, QRect area, QRgb colour);

class Participant {
  public:
    // Without a window manager windows go where they are put: the main window
    // at the top left, the chat window under it.
    static constexpr QPoint kMainWindowAt{0, 0};
    static constexpr QPoint kChatWindowAt{0, 740};
    static constexpr int kWaitMs = 15000;

    explicit Participant(QString role);
    ~Participant();
    Participant(const Participant&) = delete;
    Participant& operator=(const Participant&) = delete;

    QString role() const { return m_role; }

    // Starts the X server and the program, places the main window and waits
    // until it shows its user-name box.
    bool start(const QString& program);

    // Real input through the X server, at screen pixels; main() and chat()
    // turn a control's place into one.
    bool click(QPoint at);
    bool type(const QString& text);
    bool key(const QString& keys);
    // Clicks into a text box and types over whatever it held.
    bool replaceText(QPoint box, const QString& text);
    // A left-button drag in a straight line, in this many separate moves.
    bool drag(QPoint from, QPoint to, int moves);

    // Opens the chat window with the chat button and places it.
    bool openChatWindow();

    // Screen positions of the two windows' controls.
    QPoint main(QPoint clientPixel) const { return m_mainWindow.topLeft() + clientPixel; }
    QPoint main(const layout::Twips& control) const { return main(layout::centre(control)); }
    QRect mainArea(const layout::Twips& control) const {
        return layout::pixels(control).translated(m_mainWindow.topLeft());
    }
    QRect chatArea(const layout::Twips& control) const {
        return layout::pixels(control).translated(m_chatWindow.topLeft());
    }
    QPoint chat(const layout::Twips& control) const { return chatArea(control).center(); }

    // The whole screen now.
    QImage screen();
    // Polls the screen until `seen` holds. On a timeout, or when the program
    // has ended, why() says what was awaited.
    bool waitUntil(const QString& what, const std::function<bool(const QImage&)>& seen,
                   int timeoutMs = kWaitMs);
    // The screen last taken, for a look after a failure.
    QImage lastScreen() const { return m_lastScreen; }

    // Why the last step failed, prefixed with the role.
    const char* why() const { return m_why.constData(); }

  private:
    bool fail(const QString& why);
    bool xdotool(const QStringList& args);
    bool stillRunning();
    void stopProgram();

    QString m_role;
    XDisplay m_display;
    QTemporaryDir m_dir;
    QProcess m_program;
    QRect m_mainWindow;
    QRect m_chatWindow;
    QImage m_lastScreen;
    QByteArray m_why;
};

} // namespace e2e
