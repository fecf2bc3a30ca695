#pragma once

#include <cstdint>

namespace kelvarn {

// The four drawing tools of the tray.
enum class Tool { Pen, Attack, Defend, Eraser };

// Where the indicator's left edge stands under each tool, in twips of the
// tray. A marker item names its marker by this number too ("990" attack,
// "1440" defend), so peers must agree on it.
constexpr int indicatorLeft(Tool tool) {
    switch (tool) {
    case Tool::Pen:
        return 480;
    case Tool::Attack:
        return 990;
    case Tool::Defend:
        return 1440;
    case Tool::Eraser:
        return 1875;
    }
    return 990;
}

constexpr bool isMarkerTool(Tool tool) {
    return tool == Tool::Attack || tool == Tool::Defend;
}

// Colours are 0x00BBGGRR.
inline constexpr std::uint32_t kStartPenColour = 0x0000FF00;    // green
inline constexpr std::uint32_t kStartAttackColour = 0x0000FFFF; // yellow
inline constexpr std::uint32_t kStartDefendColour = 0x00FF0080; // violet
inline constexpr std::uint32_t kNearBlack = 0x00000001;

// The lock border around the board.
inline constexpr std::uint32_t kBorderLocked = 0x0000FFFF;   // yellow
inline constexpr std::uint32_t kBorderUnlocked = 0x00000000; // black

} // namespace kelvarn
