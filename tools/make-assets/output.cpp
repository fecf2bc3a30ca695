#include "output.h"

#include "common/assets.h"
#include "pixelart.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace assetgen {

// Fixed resolution fields, so that the files do not depend on the machine's
// screen (96 dots per inch).
static constexpr int kDotsPerMeter = 3780;

Output::Output(const QString& folder) : m_folder(folder) {}

static QString relativeOf(const QString& resourcePath) {
    if (!resourcePath.startsWith(QLatin1String(":/")))
        fail(QStringLiteral("not a resource path: %1").arg(resourcePath));
    return resourcePath.mid(2);
}

void Output::store(const QString& resourcePath, const QByteArray& bytes) {
    if (!kelvarn::assets::allResources().contains(resourcePath))
        fail(QStringLiteral("%1 is not listed in assets.h").arg(resourcePath));
    if (m_written.contains(resourcePath))
        fail(QStringLiteral("%1 drawn twice").arg(resourcePath));
    write(relativeOf(resourcePath), bytes);
    m_written << resourcePath;
}

void Output::installed(const QString& relativePath, const QByteArray& bytes) {
    // Kept apart from the compiled-in pictures, so the two can never mix.
    if (!relativePath.startsWith(QLatin1String("desktop/")))
        fail(QStringLiteral("%1 is not under desktop/").arg(relativePath));
    if (m_installed.contains(relativePath))
        fail(QStringLiteral("%1 drawn twice").arg(relativePath));
    write(relativePath, bytes);
    m_installed << relativePath;
}

void Output::write(const QString& relativePath, const QByteArray& bytes) {
    const QString file = QDir(m_folder).filePath(relativePath);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        fail(QStringLiteral("cannot write %1").arg(file));
}

static QByteArray encode(QImage image, const char* format, int quality) {
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        fail(QStringLiteral("cannot encode %1: %2")
                 .arg(QLatin1String(format), writer.errorString()));
    return bytes;
}

QByteArray encodePng(const QImage& image) {
    return encode(image, "png", -1);
}

void Output::png(const QString& resourcePath, const QImage& image) {
    store(resourcePath, encodePng(image));
}

void Output::jpeg(const QString& resourcePath, const QImage& image, int quality) {
    store(resourcePath, encode(image.convertToFormat(QImage::Format_RGB32), "jpg", quality));
}

void Output::raw(const QString& resourcePath, const QByteArray& bytes) {
    store(resourcePath, bytes);
}

void Output::finish() {
    const QStringList all = kelvarn::assets::allResources();
    for (const QString& path : all)
        if (!m_written.contains(path))
            fail(QStringLiteral("%1 was not drawn").arg(path));
    QByteArray qrc = "<!DOCTYPE RCC>\n<!-- Written by tools/make-assets; do not edit. -->\n"
                     "<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const QString& path : all)
        qrc += "    <file>" + relativeOf(path).toUtf8() + "</file>\n";
    qrc += "</qresource>\n</RCC>\n";
    QSaveFile out(QDir(m_folder).filePath(QStringLiteral("kelvarn.qrc")));
    if (!out.open(QIODevice::WriteOnly) || out.write(qrc) != qrc.size() || !out.commit())
        fail(QStringLiteral("cannot write kelvarn.qrc"));
}

} // namespace assetgen
