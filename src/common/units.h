#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

// Geometry is written in twips, as the layout tables give it, and colours as
// the 0x00BBGGRR values that also travel on the wire. These helpers are the one
// place where either becomes something Qt understands.
namespace kelvarn {

inline constexpr int kTwipsPerPixel = 15;

constexpr int twips(int t) {
    // Round half away from zero so that -120 and 120 map symmetrically.
    return t >= 0 ? (t + kTwipsPerPixel / 2) / kTwipsPerPixel
                  : -((-t + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr int toTwips(int px) {
    return px * kTwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}
inline QPoint twipsPoint(int x, int y) {
    return QPoint(twips(x), twips(y));
}

// 0x00BBGGRR <-> QColor.
inline QColor bgr(std::uint32_t v) {
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
inline std::uint32_t toBgr(const QColor& c) {
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) |
           (std::uint32_t(c.blue()) << 16);
}
inline QRgb bgrToRgb(std::uint32_t v) {
    return bgr(v).rgb();
}

} // namespace kelvarn
