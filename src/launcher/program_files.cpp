#include "launcher/program_files.h"

#include "launcher/version_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvarn::launcher {

std::optional<QString> readInstalledVersion(const QString& versionFile) {
    QFile file(versionFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Only the first line counts; a version is far shorter than this, so a
    // longer line is no version, and a huge file is not read.
    QByteArray line = file.readLine(4 * kMaxVersionChars);
    // A line ends at CR, LF or CR LF; the end is not part of the version.
    qsizetype end = 0;
    while (end < line.size() && line.at(end) != '\r' && line.at(end) != '\n')
        ++end;
    line.truncate(end);
    return parseVersion(line);
}

bool writeInstalledVersion(const QString& versionFile, const QString& version) {
    // QSaveFile puts the bytes on the disk before the file takes its name.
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

bool flushToDisk(QFileDevice& file) {
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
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

// A rename lives in the folder's entries, which have their own way to the disk.
void flushFolderToDisk(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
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
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) !=
        0)
        return false;
    flushFolderToDisk(QFileInfo(target).absolutePath());
    return true;
#endif
}

} // namespace kelvarn::launcher
