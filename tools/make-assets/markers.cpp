// The attack and defend markers: the shape in the marker's start colour on
// pure black, and a mask that is white with the shape in black. The stamping
// code relies on exactly these pixels (AND the mask, then OR the marker).

#include "common/assets.h"
#include "drawers.h"
#include "output.h"
#include "pixelart.h"

namespace assetgen {

namespace {

// Crossed swords.
constexpr const char* kAttack[18] = {
    "..................", "..................", "..................", "...XX........XX...",
    "...XXX.XXXX.XXX...", "....XXXX..XXXX....", ".....XXX..XXX.....", "....XXXXXXXXXX....",
    "....X..XXXX..X....", ".......XXXX.......", "......XXXXXX......", ".....XXX..XXX.....",
    "....XXX....XXX....", "...XXX......XXX...", "...XX........XX...", "..................",
    "..................", "..................",
};

// A shield.
constexpr const char* kDefend[18] = {
    "..................", "..................", "..................", "...XX...XX...XX...",
    "...XXXXXXXXXXXX...", "...XXXXXXXXXXXX...", "...XXXXXXXXXXXX...", "....XXXXXXXXXX....",
    "....XXXXXXXXXX....", "....XXXXXXXXXX....", ".....XXXXXXXX.....", ".....XXXXXXXX.....",
    "......XXXXXX......", ".......XXXX.......", "........XX........", "..................",
    "..................", "..................",
};

QImage shape(const char* const (&rows)[18], QRgb on, QRgb off) {
    QImage img(18, 18, QImage::Format_RGB32);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 18; ++x)
            img.setPixel(x, y, rows[y][x] == 'X' ? on : off);
    return img;
}

} // namespace

void drawMarkers(Output& out) {
    using namespace kelvarn::assets;
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    // Start colours: yellow for attack, violet (red 0x80, blue 0xFF) for defend.
    out.png(kMarkerAttack, shape(kAttack, qRgb(255, 255, 0), black));
    out.png(kMarkerAttackMask, shape(kAttack, black, white));
    out.png(kMarkerDefend, shape(kDefend, qRgb(128, 0, 255), black));
    out.png(kMarkerDefendMask, shape(kDefend, black, white));
}

} // namespace assetgen
