// The ten soldier-class icons: opaque 20 x 20 tiles (they are stamped onto
// the board as squares), coloured by the kind of soldier, with a light
// symbol that casts a small shadow so that it reads on any map.

#include "common/assets.h"
#include "drawers.h"
#include "output.h"
#include "pixelart.h"

#include <QColor>

namespace assetgen {

namespace {

// 'X' is the symbol, 'a' its wooden or brass parts; '.' shows the tile.
struct ClassArt {
    // Points at the asset path constant; it serves both as the output name and in failure
    // messages.
    const QString* path;
    QColor tile;
    // Sixteen strings, each meant to be sixteen characters; icon checks every row's length as it
    // draws.
    const char* rows[16];
};

// Five tile colours shared across the classes, so icons of the same kind of soldier match.
const QColor kCommand(150, 36, 30), kRifleman(84, 102, 52), kSupport(116, 92, 50),
    kEngineer(70, 88, 100), kArmour(54, 72, 104);

// drawClassIcons writes the entries out in this order.
const ClassArt kArt[] = {
    {&kelvarn::assets::kClassCommander,
     kCommand,
     {"................", ".......XX.......", "......XXXX......", "......XXXX......",
      ".....XXXXXX.....", "XXXXXXXXXXXXXXXX", ".XXXXXXXXXXXXXX.", "..XXXXXXXXXXXX..",
      "...XXXXXXXXXX...", "....XXXXXXXX....", "....XXXXXXXX....", "...XXXXXXXXXX...",
      "...XXXX..XXXX...", "..XXX......XXX..", "..XX........XX..", "................"}},
    {&kelvarn::assets::kClassRifle,
     kRifleman,
     {"................", "................", "................", "................",
      "..............X.", ".....XXXXXXXXXXX", "aaaaaaaaaaaaaa..", "aaaaaaaX.X......",
      "aaaa...XX.......", "aaa.............", "aa..............", "................",
      "................", "................", "................", "................"}},
    {&kelvarn::assets::kClassSemiAuto,
     kRifleman,
     {"................", "................", "................", "................",
      "..............XX", ".....XXXXXXXXXXX", "aaaaaaaaaaaaaaXX", "aaaaaaaXXX......",
      "aaaa...XXX......", "aaa....XXX......", "aa.....XXX......", "................",
      "................", "................", "................", "................"}},
    {&kelvarn::assets::kClassSMG,
     kRifleman,
     {"................", "................", "................", "................",
      "...........X....", "..XXXXXXXXXXX...", "XXXXXXXXXXXXXXXX", "X.XXXXXXXXXX....",
      "X..aa..XX.......", "XX.aa..XX.......", ".X.aa..XX.......", ".......XX.......",
      ".......XX.......", "................", "................", "................"}},
    {&kelvarn::assets::kClassMG,
     kSupport,
     {"................", "................", "................", "........XX......",
      "aa...XXXXXXXXXX.", "aaaXXXXX.X.X.XXX", "aaaaXXXXXXXXXX..", "aa...aa....X....",
      ".....aa...X.X...", ".........X...X..", "........X.....X.", "................",
      "................", "................", "................", "................"}},
    {&kelvarn::assets::kClassSniper,
     kSupport,
     {"......XXXX......", "....XX.XX.XX....", "...X...XX...X...", "..X....XX....X..",
      ".X.....XX.....X.", ".X............X.", "X..............X", "XXXXXX.XX.XXXXXX",
      "XXXXXX.XX.XXXXXX", "X..............X", ".X............X.", ".X.....XX.....X.",
      "..X....XX....X..", "...X...XX...X...", "....XX.XX.XX....", "......XXXX......"}},
    {&kelvarn::assets::kClassAT,
     kSupport,
     {"................", "................", "...........aa...", "..........aaaa..",
      ".........aaaaaa.", ".........aaaaaaa", "XXXXXXXXXaaaaaaa", "XXXXXXXXXaaaaaaa",
      ".........aaaaaaa", ".........aaaaaa.", "...XX.....aaaa..", "...XX......aa...",
      "................", "................", "................", "................"}},
    {&kelvarn::assets::kClassSatchel,
     kEngineer,
     {"................", ".....XXXXXX.....", "....X......X....", "...X........X...",
      "..XXXXXXXXXXXX..", ".XXXXXXXXXXXXXX.", ".XXXXXXXXXXXXXX.", ".XX...........X.",
      ".XXXXXXaaXXXXXX.", ".XXXXXXaaXXXXXX.", ".XXXXXXXXXXXXXX.", ".XXXXXXXXXXXXXX.",
      ".XXXXXXXXXXXXXX.", ".XXXXXXXXXXXXXX.", "................", "................"}},
    {&kelvarn::assets::kClassTankDriver,
     kArmour,
     {"................", ".....XXXXXX.....", "...XXX....XXX...", "..XX........XX..",
      "..X..........X..", ".XX..........XX.", ".X.....aa.....X.", ".XXXXXaaaaXXXXX.",
      ".XXXXXaaaaXXXXX.", ".X.....aa.....X.", ".XX....XX....XX.", "..X....XX....X..",
      "..XX...XX...XX..", "...XXX.XX.XXX...", ".....XXXXXX.....", "................"}},
    {&kelvarn::assets::kClassTankCommander,
     kArmour,
     {"................", "................", "................", "......X.........",
      ".....XXXX.......", "...XXXXXXXXXXXXX", "...XXXXXXX......", ".XXXXXXXXXXXXX..",
      "XXXXXXXXXXXXXXX.", ".XXXXXXXXXXXXXX.", ".X.X.X.X.X.X.X..", "..XaXaXaXaXaX...",
      "...XXXXXXXXXX...", "................", "................", "................"}},
};

// Scales each channel by f and clamps it to 0-255, so factors above 1 lighten without wrapping.
// The commander's red 150 at 1.45 becomes 217, and its green 36 becomes 52.
QRgb shade(const QColor& c, double f) {
    return qRgb(std::clamp(int(c.red() * f), 0, 255), std::clamp(int(c.green() * f), 0, 255),
                std::clamp(int(c.blue() * f), 0, 255));
}

QImage icon(const ClassArt& art) {
    QImage img(20, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            QRgb c = shade(art.tile, 1.08 - 0.16 * y / 19.0);
            if (x == 0 || y == 0 || x == 19 || y == 19)
                c = qRgb(22, 22, 22);
            else if (x == 1 || y == 1)
                c = shade(art.tile, 1.45);
            else if (x == 18 || y == 18)
                c = shade(art.tile, 0.7);
            img.setPixel(x, y, c);
        }
    // 'X' pixels get the light colour and 'a' pixels the brass accent; the shadow is the tile
    // darkened to 0.38.
    const QRgb light = qRgb(244, 238, 218), accent = qRgb(206, 150, 72);
    const QRgb shadow = shade(art.tile, 0.38);
    // Pass 0 lays the shadow of every symbol pixel and pass 1 the symbol itself. In this order the
    // symbol covers its own shadow wherever the one-pixel offset overlaps another symbol pixel;
    // swapping the passes would let the shadow bite into the symbol.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < 16; ++y) {
            // The width check runs on both passes, and a wrong-length row is reported through fail
            // with its index and the asset path.
            if (std::strlen(art.rows[y]) != 16)
                fail(
                    QStringLiteral("class icon row %1 of %2 is not 16 wide").arg(y).arg(*art.path));
            for (int x = 0; x < 16; ++x) {
                const char ch = art.rows[y][x];
                if (ch == '.')
                    continue;
                // Any character other than '.', 'X' and 'a' is reported the same way, naming the
                // asset path.
                if (ch != 'X' && ch != 'a')
                    fail(QStringLiteral("unknown colour in %1").arg(*art.path));
                // First the shadow, one pixel down and right, then the symbol.
                const int px = 2 + x + (pass == 0 ? 1 : 0), py = 2 + y + (pass == 0 ? 1 : 0);
                if (px > 18 || py > 18)
                    continue;
                // Both kinds of symbol pixel share the one shadow colour.
                img.setPixel(px, py, pass == 0 ? shadow : (ch == 'X' ? light : accent));
            }
        }
    return img;
}

} // namespace

// One PNG per kArt entry, written under the path that entry names.
void drawClassIcons(Output& out) {
    for (const ClassArt& art : kArt)
        out.png(*art.path, icon(art));
}

} // namespace assetgen
