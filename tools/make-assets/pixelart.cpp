/*
 * Turns pixel art written as rows of characters into images, and draws captions in a small bitmap
 * face. fromArt builds a whole image in which every character must be in the palette and every row
 * must have the same width; any failure ends the program through fail. paintArt stamps rows onto
 * an existing image, treating characters missing from the palette as transparent and clipping at
 * the image's edges. captionWidth and drawCaption use the same glyph widths and advance, so a
 * caption can be measured before it is drawn.
 */
#include "pixelart.h"

#include <QMap>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace assetgen {

// fail never returns, since the process exits with status 2, so callers need no recovery path
// after calling it.
void fail(const QString& message) {
    std::fprintf(stderr, "make-assets: %s\n", qPrintable(message));
    std::exit(2);
}

// The search is linear, and with duplicate characters the first entry wins. found reports a miss
// separately, because 0 could be a real colour.
static QRgb lookup(Palette palette, char c, bool& found) {
    for (const PaletteEntry& e : palette)
        if (e.first == c) {
            found = true;
            return e.second;
        }
    found = false;
    return 0;
}

QImage fromArt(Rows rows, Palette palette, QImage::Format format) {
    if (rows.size() == 0)
        fail(QStringLiteral("empty picture"));
    // The width comes from the first row, and every later row is checked against it.
    const int width = int(std::strlen(*rows.begin()));
    QImage image(width, int(rows.size()), format);
    image.fill(0);
    int y = 0;
    for (const char* row : rows) {
        if (int(std::strlen(row)) != width)
            fail(QStringLiteral("ragged picture row %1: %2").arg(y).arg(QLatin1String(row)));
        for (int x = 0; x < width; ++x) {
            bool found = false;
            const QRgb colour = lookup(palette, row[x], found);
            if (!found)
                fail(QStringLiteral("colour '%1' missing from palette").arg(QLatin1Char(row[x])));
            image.setPixel(x, y, colour);
        }
        ++y;
    }
    return image;
}

// Rows are not checked for width here; each row ends at its own terminator, and unknown characters
// leave the target pixel unchanged.
void paintArt(QImage& target, int x0, int y0, Rows rows, Palette palette) {
    int y = y0;
    for (const char* row : rows) {
        for (int i = 0; row[i]; ++i) {
            bool found = false;
            const QRgb colour = lookup(palette, row[i], found);
            const int x = x0 + i;
            if (found && x >= 0 && y >= 0 && x < target.width() && y < target.height())
                target.setPixel(x, y, colour);
        }
        ++y;
    }
}

// The caption face, one stroke wide; drawCaption doubles every stroke
// sideways, which gives the heavy look of a bold face at this size.
struct Glyph {
    // Each glyph is seven rows tall, and its width is read from rows[0].
    const char* rows[7];
};

static const QMap<QChar, Glyph>& captionGlyphs() {
    static const QMap<QChar, Glyph> glyphs = {
        {u'S', {{".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."}}},
        {u'L', {{"#...", "#...", "#...", "#...", "#...", "#...", "####"}}},
        {u'C', {{".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}}},
        {u'J', {{"...#", "...#", "...#", "...#", "...#", "#..#", ".##."}}},
        {u'H', {{"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}}},
        {u'D', {{"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}}},
        {u'a', {{"....", "....", ".##.", "...#", ".###", "#..#", ".###"}}},
        {u'v', {{".....", ".....", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}}},
        {u'e', {{"....", "....", ".##.", "#..#", "####", "#...", ".###"}}},
        {u'o', {{"....", "....", ".##.", "#..#", "#..#", "#..#", ".##."}}},
        {u'd', {{"...#", "...#", ".###", "#..#", "#..#", "#..#", ".###"}}},
        {u'l', {{"#", "#", "#", "#", "#", "#", "#"}}},
        {u'r', {{"...", "...", "#.#", "##.", "#..", "#..", "#.."}}},
        {u'i', {{"#", ".", "#", "#", "#", "#", "#"}}},
        {u'n', {{"....", "....", "###.", "#..#", "#..#", "#..#", "#..#"}}},
        {u's', {{"....", "....", ".###", "#...", ".##.", "...#", "###."}}},
        {u't', {{".#..", ".#..", "###.", ".#..", ".#..", ".#..", "..##"}}},
        {u'c', {{"....", "....", ".###", "#...", "#...", "#...", ".###"}}},
        {u' ', {{"..", "..", "..", "..", "..", "..", ".."}}},
    };
    return glyphs;
}

static const Glyph& glyphFor(QChar c) {
    const auto& glyphs = captionGlyphs();
    auto it = glyphs.constFind(c);
    // A character without a glyph stops the whole run rather than being skipped.
    if (it == glyphs.constEnd())
        fail(QStringLiteral("caption face has no '%1'").arg(c));
    return it.value();
}

static constexpr int kCaptionSpacing = 1;

// Each glyph advances by its width, plus 1 for the doubled stroke, plus the spacing, and the last
// spacing is dropped. For "Li": L is 4+1+1=6 and i is 1+1+1=3, so the total is 9-1=8, which
// matches the last lit column of i at x=7.
int captionWidth(const QString& text) {
    int width = 0;
    for (QChar c : text)
        width += int(std::strlen(glyphFor(c).rows[0])) + 1 + kCaptionSpacing;
    // An empty text gives 0 rather than -1.
    return text.isEmpty() ? 0 : width - kCaptionSpacing;
}

void drawCaption(QImage& target, const QString& text, int x, int baselineY, QRgb colour) {
    // The top is set 6 rows above the baseline, so the glyph's seventh row sits on baseline
    // itself.
    const int top = baselineY - 6;
    for (QChar c : text) {
        const Glyph& g = glyphFor(c);
        const int w = int(std::strlen(g.rows[0]));
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < w; ++col)
                if (g.rows[row][col] == '#')
                    for (int dx = 0; dx < 2; ++dx) {
                        const int px = x + col + dx, py = top + row;
                        if (px >= 0 && py >= 0 && px < target.width() && py < target.height())
                            target.setPixel(px, py, colour);
                    }
        // This advance matches captionWidth exactly; changing one without the other would make
        // measured captions wrong.
        x += w + 1 + kCaptionSpacing;
    }
}

} // namespace assetgen
