#include "launcher/program_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace kelvarn::launcher {

QString readInstalledVersion(const QString& versionFile) {
    QFile file(versionFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray line = file.readLine();
    // A line ends at CR, LF or CR LF; the end is not part of the version.
    qsizetype end = 0;
    while (end < line.size() && line.at(end) != '\r' && line.at(end) != '\n')
        ++end;
    line.truncate(end);
    // Byte for byte, so that what the server sent is what gets compared.
    return QString::fromLatin1(line);
}

bool writeInstalledVersion(const QString& versionFile, const QString& version) {
    QSaveFile file(versionFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QByteArray text = version.toLatin1() + '\n';
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

#ifndef Q_OS_WIN
namespace {
void makeExecutable(const QString& path) {
    QFileDevice::Permissions p = QFile::permissions(path);
    p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (p & QFileDevice::ReadGroup)
        p |= QFileDevice::ExeGroup;
    if (p & QFileDevice::ReadOther)
        p |= QFileDevice::ExeOther;
    QFile::setPermissions(path, p);
}
} // namespace
#endif

bool renameFile(const QString& from, const QString& to) {
    return QFile::rename(from, to);
}

bool replaceWithBackup(const QString& from, const QString& target, const QString& backup,
                       RenameFile rename) {
    if (!QFileInfo::exists(from))
        return false;
    if (QFileInfo::exists(backup) && !QFile::remove(backup))
        return false;
    const bool hadTarget = QFileInfo::exists(target);
    if (hadTarget && !rename(target, backup))
        return false;
    if (!rename(from, target)) {
        if (hadTarget)
            rename(backup, target);
        return false;
    }
    if (hadTarget)
        QFile::remove(backup);
    return true;
}

bool replaceProgramFile(const QString& from, const QString& target) {
#ifdef Q_OS_WIN
    return replaceWithBackup(from, target, target + QStringLiteral(".old"));
#else
    if (!QFileInfo(from).isFile())
        return false;
    makeExecutable(from);
    // rename(2) swaps the directory entry in one step, replacing the old file.
    return std::rename(QFile::encodeName(from).constData(),
                       QFile::encodeName(target).constData()) == 0;
#endif
}

} // namespace kelvarn::launcher
