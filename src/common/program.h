#pragma once

#include <QString>

namespace kelvarn {

// The program's name: its window title, its application name, and the title of
// every message box that has none of its own.
inline const QString kProgramName = QStringLiteral("Kelvarn");

} // namespace kelvarn
