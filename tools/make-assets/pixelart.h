#pragma once

#include <QImage>
#include <QString>
#include <initializer_list>
#include <utility>

// Small pictures drawn pixel by pixel: a picture is a list of rows of
// characters, each character naming a colour of a palette. This keeps the
// tiny icons crisp (no blurred anti-aliasing at 20 pixels) and readable in
// the source.
namespace assetgen {

using PaletteEntry = std::pair<char, QRgb>;
using Palette = std::initializer_list<PaletteEntry>;
using Rows = std::initializer_list<const char*>;

// A picture from rows; every row must be as wide as the first and every
// character must be in the palette (otherwise the tool stops with a message).
QImage fromArt(Rows rows, Palette palette, QImage::Format format = QImage::Format_RGB32);

// Paints rows onto an existing picture at (x, y); characters not in the
// palette are left as they are (so ' ' can mean "keep").
void paintArt(QImage& target, int x, int y, Rows rows, Palette palette);

// The caption face of the grey buttons: a bold pixel face, 7 pixels from cap
// to baseline.
int captionWidth(const QString& text);
void drawCaption(QImage& target, const QString& text, int x, int baselineY, QRgb colour);

// Stops the tool with a message; used for mistakes in the drawing tables.
[[noreturn]] void fail(const QString& message);

} // namespace assetgen
