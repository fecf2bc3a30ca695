#pragma once

#include <cstdint>

namespace kelvarn {

// The roster's text colours, 0x00BBGGRR. A name cell's own text colour of 0
// means "the grid's text colour", which is why near-black is 1 and not 0.
inline constexpr std::uint32_t kTextNearBlack = 0x00000001;
inline constexpr std::uint32_t kTextWhite = 0x00FFFFFF;
inline constexpr std::uint32_t kTextOrange = 0x000080FF;

// One step of the "Change Text Color" cycle: orange (or unset) -> near-black
// -> white -> orange. Any other value is left as it is.
constexpr std::uint32_t cycleTextColor(std::uint32_t c) {
    switch (c) {
    case 0:
    case kTextOrange:
        return kTextNearBlack;
    case kTextNearBlack:
        return kTextWhite;
    case kTextWhite:
        return kTextOrange;
    default:
        return c;
    }
}

} // namespace kelvarn
