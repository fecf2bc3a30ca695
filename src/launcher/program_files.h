#pragma once

#include <QString>

#include <optional>

class QFileDevice;

// The launcher's few files in the program folder: the installed version and
// the program itself, which an update replaces.
namespace kelvarn::launcher {

// The version this launcher was built as: what a portable build's program
// folder holds when no "v.txt" says otherwise.
inline constexpr char kOwnVersion[] = KELVARN_VERSION;

// The first line of the version file as a version (see parseVersion); nullopt
// when the file is missing, unreadable or holds no version.
std::optional<QString> readInstalledVersion(const QString& versionFile);

// Writes the version as the file's first line, whole or not at all, and on
// the disk before it takes the file's name.
bool writeInstalledVersion(const QString& versionFile, const QString& version);

// Pushes what was written to `file` through the system's caches onto the
// disk, so that a crash or power cut after a later rename cannot leave the
// renamed file empty.
bool flushToDisk(QFileDevice& file);

// Puts the file `from` in the place of `target` so that at every moment
// `target` is either the old program or the whole new one; on any failure the
// old program stays. The new file is made executable where that matters; it
// must be on the disk already (flushToDisk), and the swap itself is too by
// the time this returns, so that a version file written afterwards never
// names a program that a crash could still take back.
bool replaceProgramFile(const QString& from, const QString& target);

// The same promise where a file cannot be renamed over another (Windows): the
// old program is moved aside to `backup`, the new one moved in, and the old
// one moved back when that fails. A backup that cannot be deleted afterwards
// (a running program on Windows) is left for the next update to clear.
// `rename` moves one file to a free name; it is a parameter so that a failing
// move can be shown on systems where the real one rarely fails.
using RenameFile = bool (*)(const QString& from, const QString& to);
bool renameFile(const QString& from, const QString& to);
bool replaceWithBackup(const QString& from, const QString& target, const QString& backup,
                       RenameFile rename = &renameFile);

} // namespace kelvarn::launcher
