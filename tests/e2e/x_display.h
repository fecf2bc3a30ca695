#pragma once

// An X server of the test's own (Xvfb on a display number nobody uses) with a
// real window manager on it (openbox, which frames, focuses and moves the
// windows as a player's desktop does), and the outside tools that act on it as
// a player would: xdotool for the mouse, the keyboard and window placement,
// xwd for what the screen shows, xprop and xwininfo for what the window
// manager made of the windows.

#include <QImage>
#include <QMargins>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace e2e {

// What an outside program printed, or why it could not be run.
struct ToolResult {
    bool ok = false;
    QByteArray output;
    QString error;
};

// Runs a program to its end, at most timeoutMs; stdin closed, stderr kept for
// the error text.
ToolResult runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   int timeoutMs);

// The pixels of an XWD dump of a 24- or 32-bit true-colour screen; a null
// image when the data is anything else.
QImage decodeXwd(const QByteArray& data);

// Children die with the test: a test killed by its timeout leaves no X server
// or program behind.
void tieToParent(QProcess& process);

class XDisplay {
  public:
    static constexpr QSize kScreenSize{1280, 1024};
    // The window manager's name, as it announces itself on the screen.
    static constexpr const char* kWindowManager = "Openbox";

    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Starts Xvfb on the first free display number, waits until it takes
    // connections, then starts openbox on it and waits until openbox manages
    // the screen. False with error() set when either does not come up.
    bool start();
    // Ends the window manager, then the server.
    void stop();

    QString name() const { return m_name; }
    // The calling environment with DISPLAY pointing here.
    QProcessEnvironment environment() const;

    // xdotool with these arguments against this display.
    ToolResult xdotool(const QStringList& args, int timeoutMs = kToolTimeoutMs) const;
    // The whole screen; null with error() set when it could not be read.
    QImage screenshot();

    // The first visible window whose name matches the regular expression,
    // polled until timeoutMs.
    std::optional<QString> findWindow(const QString& namePattern, int timeoutMs);
    // Position and size of a window's client area on the screen, inside the
    // frame the window manager put around it.
    std::optional<QRect> clientArea(const QString& window);
    // The frame's width on each side of the client area, once the window
    // manager has taken the window in, polled until timeoutMs.
    std::optional<QMargins> frameExtents(const QString& window, int timeoutMs);
    // Places a managed window so that its frame's top left corner is at
    // frameTopLeft, and waits until it is there.
    bool placeWindow(const QString& window, QPoint frameTopLeft, int timeoutMs);
    // The client area with the frame round it, once the window manager has
    // framed the window.
    std::optional<QRect> frameArea(const QString& window, int timeoutMs);
    // The windows a property of a window (or of the root window, for
    // "-root") names, in the order it lists them: WM_TRANSIENT_FOR names the
    // owner, the root's _NET_CLIENT_LIST_STACKING every managed window from
    // bottom to top, _NET_ACTIVE_WINDOW the one with the focus. Empty when
    // the property is not set.
    std::optional<QList<quint32>> windowsNamed(const QString& window, const QString& property);
    // A window id as xdotool prints it (decimal), as a number.
    static quint32 windowNumber(const QString& window) { return window.toUInt(); }

    QString error() const { return m_error; }

  private:
    static constexpr int kToolTimeoutMs = 10000;
    static constexpr int kStartTimeoutMs = 10000;

    bool fail(const QString& why);
    bool startWindowManager();
    // The name the running window manager announces, or nothing while none
    // has taken the screen over.
    std::optional<QString> windowManagerName();
    // xprop or xwininfo with these arguments against this display.
    ToolResult x11Tool(const QString& program, const QStringList& args) const;

    QProcess m_server;
    QProcess m_windowManager;
    QTemporaryDir m_dir;
    QString m_name;
    QString m_error;
};

} // namespace e2e
