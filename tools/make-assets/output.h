#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Writes the drawn resources into the output folder and, last, the resource
// collection file that lists them. Every write is checked against the list of
// resources the programs know, so nothing is drawn that no one can load and
// nothing the programs load is left undrawn.
namespace assetgen {

class Output {
  public:
    explicit Output(const QString& folder);

    // Lossless, for everything whose exact pixels matter.
    void png(const QString& resourcePath, const QImage& image);
    // The board pictures.
    void jpeg(const QString& resourcePath, const QImage& image, int quality);
    void raw(const QString& resourcePath, const QByteArray& bytes);
    // A file that is installed beside the programs rather than compiled in,
    // by its path under the output folder.
    void installed(const QString& relativePath, const QByteArray& bytes);

    // Writes kelvarn.qrc; fails when a known resource was not written.
    void finish();

  private:
    void store(const QString& resourcePath, const QByteArray& bytes);
    void write(const QString& relativePath, const QByteArray& bytes);

    QString m_folder;
    QStringList m_written;
    QStringList m_installed;
};

// The PNG bytes of a picture, with the fixed resolution fields of every
// picture the tool writes.
QByteArray encodePng(const QImage& image);

} // namespace assetgen
