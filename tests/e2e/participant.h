#pragma once

// One player: a real Kelvarn process alone on an X server of its own under a
// window manager, with its own program folder, driven through the mouse and
// the keyboard and judged by what its screen shows.

#include "main_window_layout.h"
#include "x_display.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <optional>

namespace e2e {

// A colour written as the program writes it, 0x00BBGGRR.
constexpr QRgb fromBgr(std::uint32_t v) {
    return qRgb(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// How many pixels of the area have exactly this colour.
int countColour(const QImage& image, QRect area, QRgb colour);

class Participant {
  public:
    // Where the windows' frames go: the main window near the top left, clear
    // of the screen's edges (the window manager holds back moves across
    // them), and the chat window under it.
    static constexpr QPoint kMainFrameAt{40, 40};
    static constexpr QPoint kChatFrameAt{40, 800};
    static constexpr int kWaitMs = 15000;

    explicit Participant(QString role);
    // One more variable for the program's environment, from its next start.
    void setEnvironment(const QString& name, const QString& value);
    ~Participant();
    Participant(const Participant&) = delete;
    Participant& operator=(const Participant&) = delete;

    QString role() const { return m_role; }

    // Starts the X server with its window manager and the program, places
    // the main window and waits until it shows its user-name box.
    bool start(const QString& program);
    // Ends the program at once, as a crash or a power cut would: no window
    // closes first and no connection says goodbye.
    bool killProgram();
    // Starts the program again on the same display and with the same
    // folders, and waits for its window as start() does.
    bool startProgram();

    // Puts the main window back at its place, wherever the last step left it.
    bool placeMainWindow();
    // Where the main window's client area is on the screen now.
    std::optional<QPoint> mainWindowPosition();

    // Real input through the X server, at screen pixels; main() and chat()
    // turn a control's place into one.
    bool click(QPoint at, int button = 1);
    bool rightClick(QPoint at);
    bool type(const QString& text);
    bool key(const QString& keys);
    // Turns the mouse wheel over a point, `notches` towards the user
    // (positive, as to scroll down) or away (negative).
    bool wheel(QPoint at, int notches);
    // Clicks into a text box and types over whatever it held.
    bool replaceText(QPoint box, const QString& text);
    // A left-button drag in a straight line, in this many separate moves.
    bool drag(QPoint from, QPoint to, int moves);
    // A drag in parts, to hold the button while something else happens:
    // press, any number of moves on from the last point, release.
    bool press(QPoint at);
    bool moveTo(QPoint to, int moves);
    bool release();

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

    // The X server and window manager of this player, and the main
    // window's id on it.
    XDisplay& display() { return m_display; }
    QString mainWindowId() const { return m_mainId; }

    // Why the last step failed, prefixed with the role.
    const char* why() const { return m_why.constData(); }

  private:
    bool fail(const QString& why);
    bool xdotool(const QStringList& args);
    // The arguments that move the pointer from `from` to `to` in steps.
    static QStringList moves(QPoint from, QPoint to, int count);
    bool stillRunning();
    void stopProgram();

    QString m_role;
    QList<QPair<QString, QString>> m_environment;
    XDisplay m_display;
    QTemporaryDir m_dir;
    QProcess m_program;
    QString m_mainId;
    QRect m_mainWindow;
    QRect m_chatWindow;
    QPoint m_pointer;
    QImage m_lastScreen;
    QByteArray m_why;
};

} // namespace e2e
