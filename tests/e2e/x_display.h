#pragma once

// An X server of the test's own (Xvfb on a display number nobody uses), with
// the outside tools that act on it as a player would: xdotool for the mouse,
// the keyboard and window placement, xwd for what the screen shows.

#include <QImage>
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

    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Starts Xvfb on the first free display number and waits until it takes
    // connections. False with error() set when it does not come up.
    bool start();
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
    // Position and size of a window on the screen; no window manager runs,
    // so it has no frame and this is its client area.
    std::optional<QRect> windowGeometry(const QString& window);
    // Places a window's top left corner on the screen and waits until the
    // server has moved it.
    bool moveWindow(const QString& window, QPoint topLeft, int timeoutMs);

    QString error() const { return m_error; }

  private:
    static constexpr int kToolTimeoutMs = 10000;
    static constexpr int kStartTimeoutMs = 10000;

    bool fail(const QString& why);

    QProcess m_server;
    QTemporaryDir m_dir;
    QString m_name;
    QString m_error;
};

} // namespace e2e
