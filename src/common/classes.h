#pragma once

#include <QString>
#include <array>

namespace kelvarn {

// The ten soldier classes: the code that travels in items and roster rows, the
// palette control, its tooltip, and its place in the palette (row, column
// from 1). "NA" means no class and has no entry.
struct SoldierClass {
    const char* code;
    const char* control;
    const char* tooltip;
    int row;
    int column;
};

inline constexpr std::array<SoldierClass, 10> kSoldierClasses = {{
    {"CMD", "imgCommander", "Commander", 1, 1},
    {"RFL", "imgRifle", "Rifle", 1, 2},
    {"SAR", "imgSemiAuto", "Semi-auto rifle", 1, 3},
    {"SMG", "imgSMG", "Sub-machinegun", 1, 4},
    {"MG", "imgMG", "Machinegun", 1, 5},
    {"SNP", "imgSniper", "Sniper", 2, 1},
    {"AT", "imgAT", "Anti-Tank", 2, 2},
    {"ENG", "imgSatchel", "This is supposed to look like a Satchel", 2, 3},
    {"TD", "imgTankDriver", "Tank driver", 2, 4},
    {"TC", "imgTankCommander", "Tank commander", 2, 5},
}};

inline constexpr const char* kNoClass = "NA";

// The class with this code, or nullptr.
inline const SoldierClass* findClass(const QString& code) {
    for (const SoldierClass& c : kSoldierClasses)
        if (code == QLatin1String(c.code))
            return &c;
    return nullptr;
}

// Where its 20 x 20 icon lives among the compiled-in resources.
inline QString classIconPath(const SoldierClass& c) {
    return QStringLiteral(":/classes/") + QLatin1String(c.code) + QStringLiteral(".png");
}

} // namespace kelvarn

namespace kelvarn {
// The drag of a palette icon carries this format with the class code as its
// data; a drop of anything else (a file from outside, a drag from elsewhere)
// is ignored by every drop target.
inline constexpr const char* kClassMimeType = "application/x-kelvarn-class";
} // namespace kelvarn
