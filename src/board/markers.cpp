/*
 * Draws the attack and defend markers from two 18-by-18 character tables and recolours marker
 * pictures that already exist. fromShape walks a table pixel by pixel, so markerPicture and
 * markerMask are one walk with different colour pairs. TintPicture does not read the tables at
 * all: it keys only on whether a pixel's colour bits are zero.
 */
#include "board/markers.h"

#include "board/canvas.h"
#include "common/units.h"

namespace kelvarn {

namespace {
// clang-format off
constexpr std::array<const char*, kMarkerSize> kAttackShape = {
    "..................",
    "..................",
    "..................",
    "...XX........XX...",
    "...XXX.XXXX.XXX...",
    "....XXXX..XXXX....",
    ".....XXX..XXX.....",
    "....XXXXXXXXXX....",
    "....X..XXXX..X....",
    ".......XXXX.......",
    "......XXXXXX......",
    ".....XXX..XXX.....",
    "....XXX....XXX....",
    "...XXX......XXX...",
    "...XX........XX...",
    "..................",
    "..................",
    "..................",
};
constexpr std::array<const char*, kMarkerSize> kDefendShape = {
    "..................",
    "..................",
    "..................",
    "...XX...XX...XX...",
    "...XXXXXXXXXXXX...",
    "...XXXXXXXXXXXX...",
    "...XXXXXXXXXXXX...",
    "....XXXXXXXXXX....",
    "....XXXXXXXXXX....",
    "....XXXXXXXXXX....",
    ".....XXXXXXXX.....",
    ".....XXXXXXXX.....",
    "......XXXXXX......",
    ".......XXXX.......",
    "........XX........",
    "..................",
    "..................",
    "..................",
};
// clang-format on

QImage fromShape(Tool marker, QRgb shape, QRgb background) {
    QImage image(kMarkerSize, kMarkerSize, Canvas::kFormat);
    const auto& rows = markerShape(marker);
    for (int y = 0; y < kMarkerSize; ++y)
        for (int x = 0; x < kMarkerSize; ++x)
            image.setPixel(x, y, rows[y][x] == 'X' ? shape : background);
    return image;
}
} // namespace

const std::array<const char*, kMarkerSize>& markerShape(Tool marker) {
    // Every tool other than Defend, Pen and Eraser included, gets the attack shape.
    return marker == Tool::Defend ? kDefendShape : kAttackShape;
}

QImage markerPicture(Tool marker, std::uint32_t colour) {
    // The colour comes as 0x00BBGGRR and is swapped for QRgb; the pure black background lets OR
    // with the picture leave the board untouched.
    return fromShape(marker, bgrToRgb(colour), qRgb(0, 0, 0));
}

QImage markerMask(Tool marker) {
    // The inverse pair: the shape is black so AND clears it, and the white background keeps the
    // board.
    return fromShape(marker, qRgb(0, 0, 0), qRgb(255, 255, 255));
}

std::uint32_t TintPicture(QImage& picture, std::uint32_t colour) {
    // Colours are 24 bits. A value whose colour bits are all clear is black,
    // and black would turn every pixel of the picture into background, from
    // which no later tint could bring the shape back.
    colour &= 0x00FFFFFFu;
    // For example 0xFF000000 masks to 0 and is used and returned as kNearBlack, 0x00000001.
    if (colour == 0)
        colour = kNearBlack;
    picture = toCanvasFormat(picture);
    // Alpha is forced opaque so tinted pixels never show through.
    const QRgb rgb = bgrToRgb(colour) | 0xFF000000u;
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        // A pixel counts as background only when its colour bits are all zero, whatever its alpha.
        for (int x = 0; x < picture.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) != 0)
                line[x] = rgb;
    }
    // The masked value comes back, so 0x01FF0000 is returned as 0x00FF0000.
    return colour;
}

} // namespace kelvarn
