/*
 * Drives one end-to-end player: it starts an isolated X display and a Kelvarn process with private
 * home and runtime folders, places its windows, feeds it pointer and key input through xdotool,
 * and polls screenshots. start() must come first. Later, startProgram() can restart the program on
 * the same display and folders. placeMainWindow() fills m_mainWindow, on which every main()
 * coordinate depends, so openChatWindow() and the clicks come after it. Every failing step goes
 * through fail(), which keeps the reason for why(). m_pointer remembers where the last pointer
 * action left the mouse, so that moveTo() can continue from there.
 */
#include "participant.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace e2e {

namespace {
// The pause between two screenshots in waitUntil().
constexpr int kPollMs = 100;
// The pause between the moves of a drag, so the program sees each move on
// its own rather than one merged jump.
constexpr double kDragMoveSeconds = 0.03;
// How long a click holds the button down, as a hand does: a press and a
// release in the same instant can overtake the window manager's handling of
// the press (a drop-down list then closes again at once).
constexpr double kClickHoldSeconds = 0.1;
// The user-name box's colour, 0x00CBD3DE, shows that the window is drawn.
constexpr QRgb kBoxColour = fromBgr(0x00CBD3DE);
} // namespace

// The area is first clipped to the image, so any part off the screen counts as no match. Alpha is
// masked out of both sides.
int countColour(const QImage& image, QRect area, QRgb colour) {
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += (image.pixel(x, y) & RGB_MASK) == (colour & RGB_MASK);
    return n;
}

Participant::Participant(QString role) : m_role(std::move(role)) {}

void Participant::setEnvironment(const QString& name, const QString& value) {
    m_environment.append({name, value});
}

// The program is stopped first, while the X server it runs on still exists.
Participant::~Participant() {
    stopProgram();
    m_display.stop();
}

// Always returns false, so callers can write "return fail(...)" or "ok || fail(...)". The message
// is stored as bytes so that why() can return a pointer that stays valid until the next failure.
bool Participant::fail(const QString& why) {
    m_why = (m_role + QStringLiteral(": ") + why).toLocal8Bit();
    return false;
}

// The program path is stored on m_program here, so a later startProgram() restarts the same
// binary.
bool Participant::start(const QString& program) {
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder: ") + m_dir.errorString());
    if (!m_display.start())
        return fail(m_display.error());
    m_program.setProgram(program);
    return startProgram();
}

// Returns false, with the end already recorded by stillRunning(), when the program has ended by
// itself.
bool Participant::killProgram() {
    if (!stillRunning())
        return false;
    m_program.kill();
    return m_program.waitForFinished(kWaitMs) ||
           fail(QStringLiteral("Kelvarn did not end when killed"));
}

bool Participant::startProgram() {
    const QString program = m_program.program();
    const QString home = m_dir.filePath(QStringLiteral("home"));
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    // Owner-only permissions, as the XDG base directory rules require of a runtime folder.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = m_display.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KELVARN_HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Nothing may reach out of the machine or rescale what the screen shows.
    for (const char* name :
         {"KELVARN_LOOKUP_URL", "KELVARN_UPDATE_URL", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
          "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI", "QT_STYLE_OVERRIDE"})
        env.remove(QLatin1String(name));
    // Variables from setEnvironment() are applied last, in the order they were added. They can
    // therefore override the settings above, and a later value for the same name wins.
    for (const auto& [name, value] : m_environment)
        env.insert(name, value);

    m_program.setProcessEnvironment(env);
    // With no input attached, the program cannot block on a terminal, and its output appears in
    // the test's own log.
    m_program.setStandardInputFile(QProcess::nullDevice());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    tieToParent(m_program);
    m_program.start();
    if (!m_program.waitForStarted(kWaitMs))
        return fail(
            QStringLiteral("%1 could not be started: %2").arg(program, m_program.errorString()));

    // The anchored title matches only the main window, not "Kelvarn Chat".
    const std::optional<QString> window =
        m_display.findWindow(QStringLiteral("^Kelvarn$"), kWaitMs);
    if (!window)
        return fail(m_display.error());
    m_mainId = *window;
    if (!placeMainWindow())
        return false;
    // All control places assume the first size: 12945 x 10755 twips is (12945+7)/15 = 863 by
    // (10755+7)/15 = 717 pixels.
    if (m_mainWindow.size() != layout::pixels(layout::kClientArea).size())
        return fail(QStringLiteral("the main window's client area is %1 x %2 pixels, not the "
                                   "first size that this test finds the controls in")
                        .arg(m_mainWindow.width())
                        .arg(m_mainWindow.height()));

    // The point is computed after placement, since main() adds the client area's screen position.
    const QPoint box = main(layout::txtUser);
    return waitUntil(QStringLiteral("the main window with its user-name box"),
                     [box](const QImage& s) { return s.pixel(box) == kBoxColour; });
}

// Must run again after anything that moves the main window, because main() and mainArea() read the
// stored client area.
bool Participant::placeMainWindow() {
    if (!stillRunning())
        return false;
    if (!m_display.placeWindow(m_mainId, kMainFrameAt, kWaitMs))
        return fail(m_display.error());
    const std::optional<QRect> placed = m_display.clientArea(m_mainId);
    if (!placed)
        return fail(m_display.error());
    m_mainWindow = *placed;
    return true;
}

// Only reads the current position; it leaves m_mainWindow unchanged.
std::optional<QPoint> Participant::mainWindowPosition() {
    const std::optional<QRect> at = m_display.clientArea(m_mainId);
    if (!at) {
        fail(m_display.error());
        return std::nullopt;
    }
    return at->topLeft();
}

// Asks the program to end, and kills it if it is still running after 3 s. No reason is recorded,
// because this runs from the destructor.
void Participant::stopProgram() {
    if (m_program.state() == QProcess::NotRunning)
        return;
    m_program.terminate();
    if (!m_program.waitForFinished(3000)) {
        m_program.kill();
        m_program.waitForFinished(3000);
    }
}

// True while the process is starting or running. Otherwise why() is set to say whether it crashed
// or exited, with its exit code.
bool Participant::stillRunning() {
    if (m_program.state() != QProcess::NotRunning)
        return true;
    return fail(QStringLiteral("Kelvarn ended (%1, exit code %2)")
                    .arg(m_program.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                       : QStringLiteral("exited"))
                    .arg(m_program.exitCode()));
}

// Every input passes this check first, so a program that has died reports how it ended rather than
// an xdotool error.
bool Participant::xdotool(const QStringList& args) {
    if (!stillRunning())
        return false;
    const ToolResult r = m_display.xdotool(args);
    return r.ok || fail(r.error);
}

// Moving, pressing, holding and releasing run as one xdotool command. The point is remembered for
// a later moveTo().
bool Participant::click(QPoint at, int button) {
    m_pointer = at;
    const QString b = QString::number(button);
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("mousedown"), b, QStringLiteral("sleep"),
                    QString::number(kClickHoldSeconds), QStringLiteral("mouseup"), b});
}

bool Participant::rightClick(QPoint at) {
    return click(at, 3);
}

bool Participant::type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                    QStringLiteral("--"), text});
}

bool Participant::key(const QString& keys) {
    return xdotool({QStringLiteral("key"), QStringLiteral("--"), keys});
}

// For example, notches = -3 clicks button 4 three times with 50 ms between clicks.
bool Participant::wheel(QPoint at, int notches) {
    m_pointer = at;
    // The X server reports the wheel as buttons 4 (away) and 5 (towards).
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("--repeat"),
                    QString::number(std::abs(notches)), QStringLiteral("--delay"),
                    QStringLiteral("50"), notches < 0 ? QStringLiteral("4") : QStringLiteral("5")});
}

bool Participant::replaceText(QPoint box, const QString& text) {
    return click(box) && key(QStringLiteral("ctrl+a")) && type(text);
}

// Step i lies i/count of the way, so the last step is exactly `to`. From (0,0) to (10,4) with
// count 2 gives (5,2) then (10,4). Each move is preceded by a pause. A count of 0 or less gives no
// moves.
QStringList Participant::moves(QPoint from, QPoint to, int count) {
    QStringList args;
    for (int i = 1; i <= count; ++i) {
        const QPoint p = from + (to - from) * i / count;
        args << QStringLiteral("sleep") << QString::number(kDragMoveSeconds)
             << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y());
    }
    return args;
}

// The press, the moves and the release form one xdotool command.
bool Participant::drag(QPoint from, QPoint to, int count) {
    m_pointer = to;
    // The pause before the release lets a drag-and-drop settle on its target.
    return xdotool(QStringList{QStringLiteral("mousemove"), QString::number(from.x()),
                               QString::number(from.y()), QStringLiteral("mousedown"),
                               QStringLiteral("1")} +
                   moves(from, to, count) +
                   QStringList{QStringLiteral("sleep"), QString::number(kDragMoveSeconds),
                               QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Leaves button 1 held; release() lets it go.
bool Participant::press(QPoint at) {
    m_pointer = at;
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("mousedown"), QStringLiteral("1")});
}

// Starts from the last point set by click(), wheel(), drag(), press() or moveTo(). type() and
// key() do not change it.
bool Participant::moveTo(QPoint to, int count) {
    const QPoint from = m_pointer;
    m_pointer = to;
    return xdotool(moves(from, to, count));
}

bool Participant::release() {
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// The chat button is found through main(), so the main window must have been placed. The chat
// window's client area is stored for chat() and chatArea().
bool Participant::openChatWindow() {
    if (!click(main(layout::imgChat)))
        return false;
    const std::optional<QString> window =
        m_display.findWindow(QStringLiteral("^Kelvarn Chat$"), kWaitMs);
    if (!window)
        return fail(m_display.error());
    if (!m_display.placeWindow(*window, kChatFrameAt, kWaitMs))
        return fail(m_display.error());
    const std::optional<QRect> placed = m_display.clientArea(*window);
    if (!placed)
        return fail(m_display.error());
    m_chatWindow = *placed;
    return true;
}

// A failed screenshot records the reason and leaves m_lastScreen at the last good one.
QImage Participant::screen() {
    QImage s = m_display.screenshot();
    if (s.isNull())
        fail(m_display.error());
    else
        m_lastScreen = s;
    return s;
}

// Each round checks in order: that the program is alive, the screenshot, the condition, and only
// then the time. So a screen arriving just after the deadline still counts. The message gives
// whole seconds, for example 15000 ms as 15 s.
bool Participant::waitUntil(const QString& what, const std::function<bool(const QImage&)>& seen,
                            int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (!stillRunning())
            return false;
        const QImage s = screen();
        if (s.isNull())
            return false;
        if (seen(s))
            return true;
        if (clock.elapsed() > timeoutMs)
            return fail(QStringLiteral("the screen did not show %1 within %2 s")
                            .arg(what)
                            .arg(timeoutMs / 1000));
        QTest::qWait(kPollMs);
    }
}

} // namespace e2e
