#pragma once

#include "board/tools.h"

#include <QImage>
#include <array>
#include <cstdint>

namespace kelvarn {

// The two board markers: crossed swords for attack, a shield for defend. A
// marker picture is its shape in the marker's colour on pure black; its mask
// is white with the shape in black, so AND with the mask and then OR with the
// picture paints the shape and leaves the board around it alone.
inline constexpr int kMarkerSize = 18;

// The shape, row by row: 'X' is shape, '.' background.
const std::array<const char*, kMarkerSize>& markerShape(Tool marker);

// Pictures drawn from the shape table, for when no resource is at hand.
QImage markerPicture(Tool marker, std::uint32_t colour);
QImage markerMask(Tool marker);

// Recolours a marker picture: every pixel that is not pure black takes the
// colour. Black itself becomes 0x00000001, since a black shape would vanish
// in its own background and could never be recoloured again. Returns the
// colour used, which is the tool's colour from now on.
std::uint32_t TintPicture(QImage& picture, std::uint32_t colour);

} // namespace kelvarn
