#include "x_display.h"

#include <QElapsedTimer>
#include <QFile>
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
constexpr int kPollMs = 100;
} // namespace

ToolResult runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                   int timeoutMs) {
    ToolResult result;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(timeoutMs)) {
        result.error = QStringLiteral("%1 could not be started (%2); scripts/setup installs it")
                           .arg(program, p.errorString());
        return result;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        result.error = QStringLiteral("%1 %2 did not finish within %3 ms")
                           .arg(program, args.join(QLatin1Char(' ')))
                           .arg(timeoutMs);
        return result;
    }
    result.output = p.readAllStandardOutput();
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
    constexpr quint32 kMaxSide = 16384;
    constexpr quint32 kDirectColour = 5;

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
    const qint64 start = colourTable + colourCount * kColourEntryBytes;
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
        if (masks[c] == 0)
            return {};
        channels[c].mask = masks[c];
        channels[c].shift = int(qCountTrailingZeroBits(masks[c]));
        if ((masks[c] >> channels[c].shift) != 0xFF)
            return {};
        for (int i = 0; i < 256; ++i)
            channels[c].level[i] = uchar(i);
    }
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
    const bool lsbFirst = field(ByteOrder) == 0;

    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto* line =
            reinterpret_cast<const uchar*>(data.constData() + start + qint64(y) * bytesPerLine);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const uchar* p = line + qint64(x) * pixelBytes;
            quint32 v = 0;
            for (int b = 0; b < pixelBytes; ++b)
                v |= quint32(p[b]) << (8 * (lsbFirst ? b : pixelBytes - 1 - b));
            const auto part = [v](const Channel& c) {
                return int(c.level[(v & c.mask) >> c.shift]);
            };
            out[x] = qRgb(part(channels[0]), part(channels[1]), part(channels[2]));
        }
    }
    return image;
}

void tieToParent(QProcess& process) {
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#else
    Q_UNUSED(process);
#endif
}

XDisplay::~XDisplay() {
    stop();
}

bool XDisplay::fail(const QString& why) {
    m_error = why;
    return false;
}

bool XDisplay::start() {
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder for the X server: ") + m_dir.errorString());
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
    while (!reported.contains('\n')) {
        if (clock.elapsed() > kStartTimeoutMs)
            return fail(QStringLiteral("Xvfb reported no display within %1 ms: %2")
                            .arg(kStartTimeoutMs)
                            .arg(serverLog()));
        if (m_server.waitForReadyRead(kPollMs))
            reported += m_server.readAllStandardOutput();
        else if (m_server.state() == QProcess::NotRunning)
            return fail(QStringLiteral("Xvfb ended at start: ") + serverLog());
    }
    bool ok = false;
    const int number = reported.trimmed().toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("Xvfb reported no display number but \"%1\"")
                        .arg(QString::fromLocal8Bit(reported.trimmed())));
    m_name = QStringLiteral(":%1").arg(number);

    // A client round trip proves the server answers (and that xdotool is there).
    const ToolResult probe = xdotool({QStringLiteral("getdisplaygeometry")});
    if (!probe.ok)
        return fail(QStringLiteral("X server %1 does not answer: %2").arg(m_name, probe.error));
    return true;
}

void XDisplay::stop() {
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(3000)) {
        m_server.kill();
        m_server.waitForFinished(3000);
    }
}

QProcessEnvironment XDisplay::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_name);
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

ToolResult XDisplay::xdotool(const QStringList& args, int timeoutMs) const {
    return runTool(QStringLiteral("xdotool"), args, environment(), timeoutMs);
}

QImage XDisplay::screenshot() {
    const ToolResult dump = runTool(
        QStringLiteral("xwd"),
        {QStringLiteral("-root"), QStringLiteral("-silent"), QStringLiteral("-display"), m_name},
        environment(), kToolTimeoutMs);
    if (!dump.ok) {
        m_error = dump.error;
        return {};
    }
    QImage image = decodeXwd(dump.output);
    if (image.isNull())
        m_error = QStringLiteral("xwd wrote a screen dump of a kind this test does not read");
    return image;
}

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

std::optional<QRect> XDisplay::windowGeometry(const QString& window) {
    const ToolResult shell =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    if (!shell.ok) {
        m_error = shell.error;
        return std::nullopt;
    }
    QHash<QString, int> values;
    static const QRegularExpression line(QStringLiteral("^(\\w+)=(-?\\d+)$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromLatin1(shell.output)); it.hasNext();) {
        const auto m = it.next();
        values.insert(m.captured(1), m.captured(2).toInt());
    }
    for (const char* key : {"X", "Y", "WIDTH", "HEIGHT"}) {
        if (!values.contains(QLatin1String(key))) {
            m_error = QStringLiteral("xdotool gave no %1 for window %2").arg(key, window);
            return std::nullopt;
        }
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

bool XDisplay::moveWindow(const QString& window, QPoint topLeft, int timeoutMs) {
    const ToolResult moved = xdotool({QStringLiteral("windowmove"), window,
                                      QString::number(topLeft.x()), QString::number(topLeft.y())});
    if (!moved.ok)
        return fail(moved.error);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const std::optional<QRect> at = windowGeometry(window);
        if (at && at->topLeft() == topLeft)
            return true;
        if (clock.elapsed() > timeoutMs)
            return fail(QStringLiteral("window %1 on %2 did not move to (%3, %4) within %5 ms")
                            .arg(window, m_name)
                            .arg(topLeft.x())
                            .arg(topLeft.y())
                            .arg(timeoutMs));
        QTest::qWait(kPollMs);
    }
}

} // namespace e2e
