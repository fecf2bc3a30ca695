#pragma once

#include <QString>

namespace kelvarn {

// The program's name: its window title, its application name, and the title of
// every message box that has none of its own.
inline const QString kProgramName = QStringLiteral("Kelvarn");

// The name desktops know the installed program by: its desktop entry, its
// icon and its software-centre metadata carry it, and the window names it so
// that the desktop can match the two. cmake/install.cmake spells it too.
inline const QString kDesktopId = QStringLiteral("net.kelvarn.Kelvarn");

} // namespace kelvarn
