#pragma once

#include <QString>

// The launcher's few files in the program folder: the installed version and
// the program itself, which an update replaces.
namespace kelvarn::launcher {

// The first line of the version file, without its line end; empty when the
// file is missing or unreadable, which the check treats as an unknown
// version that any published one is newer than.
QString readInstalledVersion(const QString& versionFile);

// Writes the version as the file's first line, whole or not at all.
bool writeInstalledVersion(const QString& versionFile, const QString& version);

// Puts the file `from` in the place of `target` so that at every moment
// `target` is either the old program or the whole new one; on any failure the
// old program stays. The new file is made executable where that matters.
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
