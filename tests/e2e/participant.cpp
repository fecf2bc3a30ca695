#include "participant.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

namespace e2e {

namespace {
constexpr int kPollMs = 100;
// The pause between the moves of a drag, so the program sees each move on
// its own rather than one merged jump.
constexpr double kDragMoveSeconds = 0.03;
// The user-name box's colour, 0x00CBD3DE, shows that the window is drawn.
constexpr QRgb kBoxColour = fromBgr(0x00CBD3DE);
} // namespace

int countColour(const QImage& image, QRect area, QRgb colour) {
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += (image.pixel(x, y) & RGB_MASK) == (colour & RGB_MASK);
    return n;
}

Participant::Participant(QString role) : m_role(std::move(role)) {}

Participant::~Participant() {
    stopProgram();
    m_display.stop();
}

bool Participant::fail(const QString& why) {
    m_why = (m_role + QStringLiteral(": ") + why).toLocal8Bit();
    return false;
}

bool Participant::start(const QString& program) {
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder: ") + m_dir.errorString());
    if (!m_display.start())
        return fail(m_display.error());

    const QString home = m_dir.filePath(QStringLiteral("home"));
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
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

    m_program.setProgram(program);
    m_program.setProcessEnvironment(env);
    m_program.setStandardInputFile(QProcess::nullDevice());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    tieToParent(m_program);
    m_program.start();
    if (!m_program.waitForStarted(kWaitMs))
        return fail(
            QStringLiteral("%1 could not be started: %2").arg(program, m_program.errorString()));

    const std::optional<QString> window =
        m_display.findWindow(QStringLiteral("^Kelvarn$"), kWaitMs);
    if (!window)
        return fail(m_display.error());
    if (!m_display.moveWindow(*window, kMainWindowAt, kWaitMs))
        return fail(m_display.error());
    const std::optional<QRect> placed = m_display.windowGeometry(*window);
    if (!placed)
        return fail(m_display.error());
    m_mainWindow = *placed;

    const QPoint box = main(layout::txtUser);
    return waitUntil(QStringLiteral("the main window with its user-name box"),
                     [box](const QImage& s) { return s.pixel(box) == kBoxColour; });
}

void Participant::stopProgram() {
    if (m_program.state() == QProcess::NotRunning)
        return;
    m_program.terminate();
    if (!m_program.waitForFinished(3000)) {
        m_program.kill();
        m_program.waitForFinished(3000);
    }
}

bool Participant::stillRunning() {
    if (m_program.state() != QProcess::NotRunning)
        return true;
    return fail(QStringLiteral("Kelvarn ended (%1, exit code %2)")
                    .arg(m_program.exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                       : QStringLiteral("exited"))
                    .arg(m_program.exitCode()));
}

bool Participant::xdotool(const QStringList& args) {
    if (!stillRunning())
        return false;
    const ToolResult r = m_display.xdotool(args);
    return r.ok || fail(r.error);
}

bool Participant::click(QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

bool Participant::type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                    QStringLiteral("--"), text});
}

bool Participant::key(const QString& keys) {
    return xdotool({QStringLiteral("key"), QStringLiteral("--"), keys});
}

bool Participant::replaceText(QPoint box, const QString& text) {
    return click(box) && key(QStringLiteral("ctrl+a")) && type(text);
}

bool Participant::drag(QPoint from, QPoint to, int moves) {
    QStringList args{QStringLiteral("mousemove"), QString::number(from.x()),
                     QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int i = 1; i <= moves; ++i) {
        const QPoint p = from + (to - from) * i / moves;
        args << QStringLiteral("sleep") << QString::number(kDragMoveSeconds)
             << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y());
    }
    args << QStringLiteral("mouseup") << QStringLiteral("1");
    return xdotool(args);
}

bool Participant::openChatWindow() {
    if (!click(main(layout::imgChat)))
        return false;
    const std::optional<QString> window =
        m_display.findWindow(QStringLiteral("^Kelvarn Chat$"), kWaitMs);
    if (!window)
        return fail(m_display.error());
    if (!m_display.moveWindow(*window, kChatWindowAt, kWaitMs))
        return fail(m_display.error());
    const std::optional<QRect> placed = m_display.windowGeometry(*window);
    if (!placed)
        return fail(m_display.error());
    m_chatWindow = *placed;
    return true;
}

QImage Participant::screen() {
    QImage s = m_display.screenshot();
    if (s.isNull())
        fail(m_display.error());
    else
        m_lastScreen = s;
    return s;
}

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
