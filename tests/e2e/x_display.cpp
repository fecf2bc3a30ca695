/*
 * Runs a private X server (Xvfb) with openbox as its window manager, and drives and reads it
 * through command-line X tools started as child processes. runTool runs one tool with a timeout
 * and collects its output or a reason for failing; XDisplay passes each tool its own environment,
 * with DISPLAY naming this server, through xdotool and x11Tool. start must succeed before anything
 * else: it launches Xvfb, learns the display number, checks that the server answers, then waits
 * until openbox has announced itself. Window queries poll until their timeout and leave a readable
 * reason in m_error when they give up. screenshot dumps the root window with xwd and turns the
 * dump into a QImage with decodeXwd.
 */
#include "x_display.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>
#include <array>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace e2e {

namespace {
// Pause between two checks while waiting for a state to appear; each wait loop below retries at
// this pace until its own timeout.
constexpr int kPollMs = 100;
} // namespace

// Stdin is the null device, so a tool that reads input cannot hang. ok is set only when the
// program started, finished within the time, and exited normally with code 0; otherwise error says
// which step failed.
ToolResult runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   int timeoutMs) {
    ToolResult result;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    // The timeout applies to starting and again to finishing, so one call may wait up to twice
    // timeoutMs.
    if (!p.waitForStarted(timeoutMs)) {
        result.error = QStringLiteral("%1 could not be started (%2); scripts/setup installs it")
                           .arg(program, p.errorString());
        return result;
    }
    if (!p.waitForFinished(timeoutMs)) {
        // A tool that overran is killed and waited for before returning, so none stays behind on
        // the display.
        p.kill();
        p.waitForFinished();
        result.error = QStringLiteral("%1 %2 did not finish within %3 ms")
                           .arg(program, args.join(QLatin1Char(' ')))
                           .arg(timeoutMs);
        return result;
    }
    result.output = p.readAllStandardOutput();
    // A crash counts as a failure even when its exit code reads 0; stderr is read only to explain
    // a failure, and output is kept from any run that finished.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        result.error = QStringLiteral("%1 %2 failed with exit code %3: %4")
                           .arg(program, args.join(QLatin1Char(' ')))
                           .arg(p.exitCode())
                           .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return result;
    }
    result.ok = true;
    return result;
}

// Reads an xwd dump of a ZPixmap at depth 24 or more into an RGB32 image; anything it does not
// read, or data too short for what its header claims, gives a null image.
QImage decodeXwd(const QByteArray& data) {
    // The header is a row of big-endian 32-bit fields, whatever the machine.
    enum Field {
        HeaderSize,
        FileVersion,
        PixmapFormat,
        PixmapDepth,
        PixmapWidth,
        PixmapHeight,
        XOffset,
        ByteOrder,
        BitmapUnit,
        BitmapBitOrder,
        BitmapPad,
        BitsPerPixel,
        BytesPerLine,
        VisualClass,
        RedMask,
        GreenMask,
        BlueMask,
        BitsPerRgb,
        ColormapEntries,
        NColors,
        FieldCount
    };
    constexpr quint32 kVersion = 7;
    constexpr quint32 kZPixmap = 2;
    constexpr qint64 kColourEntryBytes = 12;
    // With sides at most 16384 and at most 4 bytes a pixel, width * pixelBytes stays at or below
    // 65536 and cannot overflow in the check further down.
    constexpr quint32 kMaxSide = 16384;
    constexpr quint32 kDirectColour = 5;

    // All 20 header fields take 80 bytes; less data than that cannot be read at all.
    if (data.size() < FieldCount * 4)
        return {};
    const auto field = [&data](int i) { return qFromBigEndian<quint32>(data.constData() + 4 * i); };
    const quint32 width = field(PixmapWidth);
    const quint32 height = field(PixmapHeight);
    const quint32 bytesPerLine = field(BytesPerLine);
    if (field(FileVersion) != kVersion || field(PixmapFormat) != kZPixmap ||
        field(PixmapDepth) < 24 || width == 0 || height == 0 || width > kMaxSide ||
        height > kMaxSide)
        return {};
    // A 24-bit screen comes packed in 3 or in 4 bytes a pixel; the rows may
    // be padded either way.
    const quint32 bitsPerPixel = field(BitsPerPixel);
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return {};
    const int pixelBytes = int(bitsPerPixel / 8);
    const qint64 colourTable = field(HeaderSize);
    const qint64 colourCount = field(NColors);
    // Pixels begin after the header, whose first field gives its own length, and NColors colour
    // entries of 12 bytes each; e.g. a header of 100 bytes and 256 colours puts the first row at
    // 100 + 3072 = 3172.
    const qint64 start = colourTable + colourCount * kColourEntryBytes;
    // Refuses rows narrower than their pixels and a dump whose last row would run past the data;
    // e.g. 1024 pixels of 4 bytes need at least 4096 bytes a row. Because start lies inside the
    // data, the colour table read below does too.
    if (bytesPerLine < width * pixelBytes || start + qint64(bytesPerLine) * height > data.size())
        return {};

    // Each channel's 8 bits index that channel's level: straight through for
    // a true-colour screen, through the colour table for a direct-colour one.
    struct Channel {
        quint32 mask;
        int shift;
        std::array<uchar, 256> level;
    };
    std::array<Channel, 3> channels;
    const quint32 masks[3] = {field(RedMask), field(GreenMask), field(BlueMask)};
    for (int c = 0; c < 3; ++c) {
        // Each mask must be one run of exactly 8 bits: 0xFF0000 shifts by 16 to 0xFF and passes,
        // while 0xFF00FF or a 10-bit 0x3FF does not.
        if (masks[c] == 0)
            return {};
        channels[c].mask = masks[c];
        channels[c].shift = int(qCountTrailingZeroBits(masks[c]));
        if ((masks[c] >> channels[c].shift) != 0xFF)
            return {};
        for (int i = 0; i < 256; ++i)
            channels[c].level[i] = uchar(i);
    }
    // For direct colour each table entry's pixel value picks, in every channel, the slot that
    // takes the top byte of its 16-bit level; e.g. level 0xABCD becomes 0xAB. Slots no entry names
    // keep their straight-through value.
    if (field(VisualClass) == kDirectColour) {
        for (qint64 i = 0; i < colourCount; ++i) {
            const char* entry = data.constData() + colourTable + i * kColourEntryBytes;
            const quint32 pixel = qFromBigEndian<quint32>(entry);
            for (int c = 0; c < 3; ++c) {
                const quint16 level = qFromBigEndian<quint16>(entry + 4 + 2 * c);
                channels[c].level[(pixel & channels[c].mask) >> channels[c].shift] =
                    uchar(level >> 8);
            }
        }
    }
    // ByteOrder 0 means the least significant byte comes first in each pixel.
    const bool lsbFirst = field(ByteOrder) == 0;

    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto* line =
            reinterpret_cast<const uchar*>(data.constData() + start + qint64(y) * bytesPerLine);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const uchar* p = line + qint64(x) * pixelBytes;
            quint32 v = 0;
            // E.g. the 3 bytes 11 22 33 give 0x332211 least significant first and 0x112233
            // otherwise.
            for (int b = 0; b < pixelBytes; ++b)
                v |= quint32(p[b]) << (8 * (lsbFirst ? b : pixelBytes - 1 - b));
            // Masks out a channel's 8 bits, shifts them down, and maps them through that channel's
            // level table.
            const auto part = [v](const Channel& c) {
                return int(c.level[(v & c.mask) >> c.shift]);
            };
            out[x] = qRgb(part(channels[0]), part(channels[1]), part(channels[2]));
        }
    }
    return image;
}

// On Linux the child asks the kernel, between fork and exec, for SIGTERM once its parent goes
// away, so a test that dies leaves no server or tool running; elsewhere nothing changes.
void tieToParent(QProcess& process) {
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#else
    Q_UNUSED(process);
#endif
}

XDisplay::~XDisplay() {
    // Ends the window manager and the server, in that order.
    stop();
}

// Keeps the reason for error() and returns false, so callers can write return fail(...).
bool XDisplay::fail(const QString& why) {
    m_error = why;
    return false;
}

bool XDisplay::start() {
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder for the X server: ") + m_dir.errorString());
    // Xvfb's stderr goes to this file, read back only to explain a failed start.
    const QString log = m_dir.filePath(QStringLiteral("xvfb.log"));
    const auto serverLog = [&log] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed()
                                           : QString();
    };

    // With -displayfd the server takes the first free display number itself
    // and writes it to stdout once it accepts connections.
    const QString screen =
        QStringLiteral("%1x%2x24").arg(kScreenSize.width()).arg(kScreenSize.height());
    // -displayfd 1 puts the display number on stdout, where QProcess reads it; -nolisten tcp keeps
    // the server local; -noreset keeps it up when its last client leaves.
    m_server.setProgram(QStringLiteral("Xvfb"));
    m_server.setArguments(
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
         QStringLiteral("0"), screen, QStringLiteral("-dpi"), QStringLiteral("96"),
         QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    m_server.setStandardInputFile(QProcess::nullDevice());
    m_server.setStandardErrorFile(log);
    tieToParent(m_server);
    m_server.start();
    if (!m_server.waitForStarted(kStartTimeoutMs))
        return fail(QStringLiteral("Xvfb could not be started (%1); scripts/setup installs it")
                        .arg(m_server.errorString()));

    QElapsedTimer clock;
    clock.start();
    QByteArray reported;
    // Reads stdout until a whole line has come, failing on timeout or when Xvfb ends first.
    while (!reported.contains('\n')) {
        if (clock.elapsed() > kStartTimeoutMs)
            return fail(QStringLiteral("Xvfb reported no display within %1 ms: %2")
                            .arg(kStartTimeoutMs)
                            .arg(serverLog()));
        // waitForReadyRead also returns false when the process ended, so its state tells a slow
        // server from a dead one.
        if (m_server.waitForReadyRead(kPollMs))
            reported += m_server.readAllStandardOutput();
        else if (m_server.state() == QProcess::NotRunning)
            return fail(QStringLiteral("Xvfb ended at start: ") + serverLog());
    }
    bool ok = false;
    // E.g. "5\n" gives the display name ":5"; any other text fails.
    const int number = reported.trimmed().toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("Xvfb reported no display number but \"%1\"")
                        .arg(QString::fromLocal8Bit(reported.trimmed())));
    m_name = QStringLiteral(":%1").arg(number);

    // A client round trip proves the server answers (and that xdotool is there).
    const ToolResult probe = xdotool({QStringLiteral("getdisplaygeometry")});
    // Fails with the tool's reason, which also covers xdotool not being installed.
    if (!probe.ok)
        return fail(QStringLiteral("X server %1 does not answer: %2").arg(m_name, probe.error));
    // The manager is only started once the server answers.
    return startWindowManager();
}

bool XDisplay::startWindowManager() {
    const QString log = m_dir.filePath(QStringLiteral("openbox.log"));
    const auto managerLog = [&log] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed()
                                           : QString();
    };
    // Its settings and state live in the test's folder: the defaults, whatever
    // the account running the test has configured for itself.
    QProcessEnvironment env = environment();
    // E.g. XDG_CONFIG_HOME points to a folder of that name inside the test's temporary folder, so
    // openbox reads no settings from the account's home.
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        env.insert(QLatin1String(folder), m_dir.filePath(QLatin1String(folder)));
    m_windowManager.setProgram(QStringLiteral("openbox"));
    // --sm-disable keeps openbox from connecting to a session manager.
    m_windowManager.setArguments({QStringLiteral("--sm-disable")});
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setStandardInputFile(QProcess::nullDevice());
    // Stdout and stderr share one log; stderr appends so neither overwrites the other.
    m_windowManager.setStandardOutputFile(log);
    m_windowManager.setStandardErrorFile(log, QIODevice::Append);
    tieToParent(m_windowManager);
    m_windowManager.start();
    if (!m_windowManager.waitForStarted(kStartTimeoutMs))
        return fail(QStringLiteral("the window manager openbox could not be started (%1); "
                                   "scripts/setup installs it")
                        .arg(m_windowManager.errorString()));

    // It is in charge once it has put up the window that names it; windows
    // mapped before that would go unframed.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Each pass asks the screen for the manager's name; anything but openbox's name, or no
        // name, means not yet.
        const std::optional<QString> name = windowManagerName();
        if (name == QLatin1String(kWindowManager))
            return true;
        if (m_windowManager.state() == QProcess::NotRunning)
            return fail(QStringLiteral("openbox ended at start: ") + managerLog());
        // The message gives the name the screen did report, or else the last reason
        // windowManagerName left in m_error.
        if (clock.elapsed() > kStartTimeoutMs)
            return fail(
                QStringLiteral("openbox did not take over %1 within %2 ms (%3): %4")
                    .arg(m_name)
                    .arg(kStartTimeoutMs)
                    .arg(name ? QStringLiteral("the screen names \"%1\"").arg(*name) : m_error)
                    .arg(managerLog()));
        QTest::qWait(kPollMs);
    }
}

// Two xprop calls: the first reads the id of the check window off the root, the second reads that
// window's name. Each of the three ways to fail sets m_error and returns nullopt.
std::optional<QString> XDisplay::windowManagerName() {
    // The root names a window that the manager keeps, and that window
    // carries the manager's name.
    const ToolResult check =
        x11Tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                          QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (!check.ok) {
        m_error = check.error;
        return std::nullopt;
    }
    // Static, so the pattern is compiled once for every call.
    static const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-fA-F]+)"));
    const QRegularExpressionMatch m = id.match(QString::fromLatin1(check.output));
    if (!m.hasMatch()) {
        m_error = QStringLiteral("no window manager announced yet");
        return std::nullopt;
    }
    const ToolResult named = x11Tool(QStringLiteral("xprop"),
                                     {QStringLiteral("-id"), m.captured(1),
                                      QStringLiteral("-notype"), QStringLiteral("_NET_WM_NAME")});
    // Greedy, so the name runs up to the last quote on the line.
    static const QRegularExpression quoted(QStringLiteral("= \"(.*)\""));
    const QRegularExpressionMatch n = quoted.match(QString::fromUtf8(named.output));
    if (!named.ok || !n.hasMatch()) {
        m_error = named.ok ? QStringLiteral("the window manager has no name yet") : named.error;
        return std::nullopt;
    }
    return n.captured(1);
}

// Manager first, then server; each gets 3 s to end on SIGTERM before a kill and another 3 s.
// Processes already ended are skipped, so a second call does nothing.
void XDisplay::stop() {
    for (QProcess* p : {&m_windowManager, &m_server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
}

// Starts from the test's own environment, so tools are found on the same PATH; DISPLAY names this
// server and XAUTHORITY is left out.
QProcessEnvironment XDisplay::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

// xdotool finds the display through DISPLAY alone.
ToolResult XDisplay::xdotool(const QStringList& args, int timeoutMs) const {
    return runTool(QStringLiteral("xdotool"), args, environment(), timeoutMs);
}

// Passes -display as well, in front of the caller's arguments, for tools such as xprop and
// xwininfo.
ToolResult XDisplay::x11Tool(const QString& program, const QStringList& args) const {
    return runTool(program, QStringList{QStringLiteral("-display"), m_name} + args, environment(),
                   kToolTimeoutMs);
}

QImage XDisplay::screenshot() {
    const ToolResult dump = runTool(
        QStringLiteral("xwd"),
        {QStringLiteral("-root"), QStringLiteral("-silent"), QStringLiteral("-display"), m_name},
        environment(), kToolTimeoutMs);
    // The tool's reason stays in m_error and the caller gets a null image.
    if (!dump.ok) {
        m_error = dump.error;
        return {};
    }
    QImage image = decodeXwd(dump.output);
    if (image.isNull())
        m_error = QStringLiteral("xwd wrote a screen dump of a kind this test does not read");
    return image;
}

// Takes the first id on the first line xdotool prints; a failed or empty search counts as not
// found yet and is tried again every kPollMs until timeoutMs.
std::optional<QString> XDisplay::findWindow(const QString& namePattern, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const ToolResult found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--name"), namePattern});
        const QString first = QString::fromLatin1(found.output).section(QLatin1Char('\n'), 0, 0);
        if (found.ok && !first.trimmed().isEmpty())
            return first.trimmed();
        if (clock.elapsed() > timeoutMs) {
            m_error = QStringLiteral("no visible window named like \"%1\" on %2 within %3 ms")
                          .arg(namePattern, m_name)
                          .arg(timeoutMs);
            return std::nullopt;
        }
        QTest::qWait(kPollMs);
    }
}

std::optional<QRect> XDisplay::clientArea(const QString& window) {
    // xwininfo, because xdotool counts a framed window's offset in its
    // frame twice.
    const ToolResult info = x11Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    if (!info.ok) {
        m_error = info.error;
        return std::nullopt;
    }
    // Every "Key: number" line is kept; e.g. "  Absolute upper-left X:  104" stores 104 under
    // "Absolute upper-left X".
    QHash<QString, int> values;
    static const QRegularExpression line(QStringLiteral("^\\s*([A-Za-z -]+):\\s+(-?\\d+)\\s*$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromLatin1(info.output)); it.hasNext();) {
        const auto m = it.next();
        values.insert(m.captured(1), m.captured(2).toInt());
    }
    const QStringList keys = {QStringLiteral("Absolute upper-left X"),
                              QStringLiteral("Absolute upper-left Y"), QStringLiteral("Width"),
                              QStringLiteral("Height")};
    // All four keys are required; a missing one fails rather than reading as 0.
    for (const QString& key : keys) {
        if (!values.contains(key)) {
            m_error = QStringLiteral("xwininfo gave no \"%1\" for window %2").arg(key, window);
            return std::nullopt;
        }
    }
    return QRect(values.value(keys[0]), values.value(keys[1]), values.value(keys[2]),
                 values.value(keys[3]));
}

std::optional<QMargins> XDisplay::frameExtents(const QString& window, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // _NET_FRAME_EXTENTS lists left, right, top, bottom, while QMargins takes left, top, right,
    // bottom, hence captures 1, 3, 2, 4: "= 1, 1, 22, 4" gives left 1, top 22, right 1, bottom 4.
    static const QRegularExpression extents(
        QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    for (;;) {
        const ToolResult prop = x11Tool(QStringLiteral("xprop"),
                                        {QStringLiteral("-id"), window, QStringLiteral("-notype"),
                                         QStringLiteral("_NET_FRAME_EXTENTS")});
        const QRegularExpressionMatch m = extents.match(QString::fromLatin1(prop.output));
        if (prop.ok && m.hasMatch())
            return QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(),
                            m.captured(4).toInt());
        if (clock.elapsed() > timeoutMs) {
            // Until the manager sets the property the poll keeps going; a timeout then blames the
            // manager, but a failing xprop keeps xprop's own reason.
            m_error = prop.ok ? QStringLiteral("%1 did not frame window %2 within %3 ms")
                                    .arg(QLatin1String(kWindowManager), window)
                                    .arg(timeoutMs)
                              : prop.error;
            return std::nullopt;
        }
        QTest::qWait(kPollMs);
    }
}

bool XDisplay::placeWindow(const QString& window, QPoint frameTopLeft, int timeoutMs) {
    const std::optional<QMargins> frame = frameExtents(window, timeoutMs);
    if (!frame)
        return false;
    // The program's windows keep their client area where they are asked to
    // put it (static gravity); the frame goes round it.
    const QPoint target = frameTopLeft + QPoint(frame->left(), frame->top());
    const ToolResult moved = xdotool({QStringLiteral("windowmove"), window,
                                      QString::number(target.x()), QString::number(target.y())});
    if (!moved.ok)
        return fail(moved.error);
    QElapsedTimer clock;
    clock.start();
    // The move takes effect later, so the client area is polled until its corner matches; this
    // wait has its own timeoutMs after the one for the extents. The message reports -1 when the
    // corner could not be read.
    for (;;) {
        const std::optional<QRect> at = clientArea(window);
        if (at && at->topLeft() == target)
            return true;
        if (clock.elapsed() > timeoutMs)
            return fail(QStringLiteral("window %1 on %2 did not move to (%3, %4) within %5 ms; "
                                       "it is at (%6, %7)")
                            .arg(window, m_name)
                            .arg(target.x())
                            .arg(target.y())
                            .arg(timeoutMs)
                            .arg(at ? at->x() : -1)
                            .arg(at ? at->y() : -1));
        QTest::qWait(kPollMs);
    }
}

std::optional<QRect> XDisplay::frameArea(const QString& window, int timeoutMs) {
    const std::optional<QMargins> frame = frameExtents(window, timeoutMs);
    if (!frame)
        return std::nullopt;
    const std::optional<QRect> client = clientArea(window);
    if (!client)
        return std::nullopt;
    // The client area grown by the extents; e.g. client (1, 22, 800, 600) with margins 1, 22, 1, 4
    // gives the frame (0, 0, 802, 626).
    return client->marginsAdded(*frame);
}

std::optional<QList<quint32>> XDisplay::windowsNamed(const QString& window,
                                                     const QString& property) {
    // "-root" selects the root window; any other text is taken as a window id.
    const QStringList target = window == QLatin1String("-root")
                                   ? QStringList{QStringLiteral("-root")}
                                   : QStringList{QStringLiteral("-id"), window};
    const ToolResult prop =
        x11Tool(QStringLiteral("xprop"), target + QStringList{QStringLiteral("-notype"), property});
    if (!prop.ok) {
        m_error = prop.error;
        return std::nullopt;
    }
    // "NAME: window id # 0x400006, 0x400014", or "NAME:  not found."
    QList<quint32> ids;
    const QString text = QString::fromLatin1(prop.output);
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    // A property that is not set has no '#' and yields an empty list rather than a failure.
    if (hash < 0)
        return ids;
    static const QRegularExpression id(QStringLiteral("0x([0-9a-fA-F]+)"));
    // The search starts at '#', so nothing before it is read as an id; e.g. "0x400006, 0x400014"
    // gives 4194310 and 4194324.
    for (auto it = id.globalMatch(text, hash); it.hasNext();)
        ids << it.next().captured(1).toUInt(nullptr, 16);
    return ids;
}

} // namespace e2e
