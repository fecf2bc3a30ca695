/*
 * Implements the Canvas pixel operations on 32-bit scan lines of m_image in Canvas::kFormat. Each
 * operation clips to the canvas, forces alpha to opaque and returns the rectangle it changed.
 * QImage is implicitly shared: after setPicture, m_image holds the same data as m_picture, and the
 * first non-const scanLine call detaches m_image, so m_picture stays the clean picture. Colours
 * arrive as 0x00BBGGRR and pass through bgrToRgb before reaching a pixel. The free functions
 * convert images to that format and build stretched copies through a temporary canvas.
 */
#include "board/canvas.h"

#include "common/units.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace kelvarn {

QImage toCanvasFormat(const QImage& image) {
    // An image already in the canvas format is returned as it is, sharing its data.
    if (image.isNull() || image.format() == Canvas::kFormat)
        return image;
    return image.convertToFormat(Canvas::kFormat);
}

QImage stretchedImage(const QImage& image, QSize size) {
    if (image.isNull() || size.isEmpty())
        return {};
    Canvas out;
    out.setPicture(QImage(size, Canvas::kFormat));
    // An image whose memory cannot be allocated is null, which this check catches.
    if (out.isNull())
        return {};
    out.stretchFrom(image, image.rect(), out.rect());
    return out.image();
}

void Canvas::setPicture(const QImage& picture) {
    m_picture = toCanvasFormat(picture);
    m_image = m_picture;
}

void Canvas::setBlank(QSize size, std::uint32_t colour) {
    QImage blank(size, kFormat);
    blank.fill(bgrToRgb(colour));
    setPicture(blank);
}

QRect Canvas::stampPen(QPoint p, QRgb rgb) {
    // This is the square from p to p + 1 on both axes, cut to the canvas. An empty result makes
    // both loops run zero times.
    const QRect r = QRect(p, QSize(kPenWidth, kPenWidth)).intersected(rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            line[x] = rgb;
    }
    return r;
}

QRect Canvas::plot(QPoint p, std::uint32_t colour) {
    // The current point moves even on a null canvas, so a following lineTo starts from here.
    m_current = p;
    if (m_image.isNull())
        return {};
    return stampPen(p, bgrToRgb(colour) | 0xFF000000u);
}

QRect Canvas::lineTo(QPoint end, std::uint32_t colour) {
    const QPoint start = m_current;
    m_current = end;
    if (m_image.isNull())
        return {};
    const QRgb rgb = bgrToRgb(colour) | 0xFF000000u;

    // Only the part of the line near the canvas can change anything; far
    // away steps are walked but cost no pixel access.
    const QRect reach = rect().adjusted(-kPenWidth, -kPenWidth, 0, 0);
    int x = start.x(), y = start.y();
    const int dx = std::abs(end.x() - x), sx = x < end.x() ? 1 : -1;
    const int dy = -std::abs(end.y() - y), sy = y < end.y() ? 1 : -1;
    // This is an error-term walk over every pixel of the one-pixel line. From (0, 0) to (3, 1): dx
    // = 3, dy = -1 and err starts at 2, and the stamps land at (0, 0), (1, 0), (2, 1) and (3, 1).
    int err = dx + dy;
    QRect changed;
    for (;;) {
        if (reach.contains(x, y))
            changed |= stampPen(QPoint(x, y), rgb);
        // The end is tested after its stamp, so both ends are drawn and a zero-length line stamps
        // once.
        if (x == end.x() && y == end.y())
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return changed;
}

QRect Canvas::copyFrom(const QImage& source, QRect sourceRect, QPoint dest) {
    if (m_image.isNull() || source.isNull())
        return {};
    const QImage src = toCanvasFormat(source);
    // shift maps source coordinates onto the canvas. With sourceRect 32 wide at (0, 0) and dest
    // (-10, 5), the copy fills canvas columns 0 to 21, read from source column 10 on.
    const QPoint shift = dest - sourceRect.topLeft();
    // Clip on the source side, then on the destination side.
    const QRect target = sourceRect.intersected(src.rect()).translated(shift).intersected(rect());
    if (target.isEmpty())
        return {};
    // Each row is one memcpy of the clipped width in bytes.
    const int bytes = target.width() * int(sizeof(QRgb));
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(y - shift.y()));
        auto* to = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        std::memcpy(to + target.left(), from + (target.left() - shift.x()), bytes);
    }
    return target;
}

QRect Canvas::stretchFrom(const QImage& source, QRect sourceRect, QRect destRect) {
    if (m_image.isNull() || source.isNull() || sourceRect.isEmpty() || destRect.isEmpty())
        return {};
    const QImage src = toCanvasFormat(source);
    const QRect target = destRect.intersected(rect());
    if (target.isEmpty())
        return {};
    // These are 64-bit so the index products below cannot overflow int on large boards.
    const qint64 sw = sourceRect.width(), sh = sourceRect.height();
    const qint64 dw = destRect.width(), dh = destRect.height();
    // Zooming a whole board runs through millions of pixels: the source
    // column of every target column is worked out once for all rows, and a
    // row that repeats the source row of the one above is a plain copy of it.
    std::vector<int> columns(std::size_t(target.width()));
    bool allColumnsInside = true;
    for (int x = target.left(); x <= target.right(); ++x) {
        // The nearest source column comes from integer division. Doubling 100 columns into 200,
        // target column 5 reads source column 5 * 100 / 200 = 2.
        const int sx = sourceRect.left() + int((x - destRect.left()) * sw / dw);
        const bool inside = sx >= 0 && sx < src.width();
        // -1 marks a column outside the source, and that column keeps the pixel the canvas had.
        columns[std::size_t(x - target.left())] = inside ? sx : -1;
        allColumnsInside = allColumnsInside && inside;
    }
    const int bytes = target.width() * int(sizeof(QRgb));
    int previousSy = -1;
    const QRgb* previousRow = nullptr;
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const int sy = sourceRect.top() + int((y - destRect.top()) * sh / dh);
        auto* to = reinterpret_cast<QRgb*>(m_image.scanLine(y)) + target.left();
        // A source row outside the image leaves the whole target row untouched.
        if (sy < 0 || sy >= src.height())
            continue;
        // Only a row written in full may be repeated: columns outside the
        // source keep what each row had.
        if (allColumnsInside && previousRow && sy == previousSy) {
            std::memcpy(to, previousRow, std::size_t(bytes));
            continue;
        }
        const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i] >= 0)
                to[i] = from[columns[i]];
        previousSy = sy;
        // previousRow points into m_image itself. Once m_image is detached, later scanLine calls
        // return the same storage, so the pointer stays valid for the next row.
        previousRow = to;
    }
    return target;
}

template <typename Op> QRect Canvas::combine(const QImage& source, QPoint dest, Op op) {
    if (m_image.isNull() || source.isNull())
        return {};
    const QImage src = toCanvasFormat(source);
    // The source keeps its full size with its top left at dest, cut to the canvas. An empty
    // overlap runs no row.
    const QRect target = QRect(dest, src.size()).intersected(rect());
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(y - dest.y()));
        auto* to = reinterpret_cast<QRgb*>(m_image.scanLine(y));
        for (int x = target.left(); x <= target.right(); ++x)
            to[x] = op(to[x], from[x - dest.x()]) | 0xFF000000u;
    }
    return target;
}

QRect Canvas::andFrom(const QImage& mask, QPoint dest) {
    // ANDing with a mask clears bits where the mask is black and keeps them where it is white.
    // orFrom then sets the picture's bits over that hole.
    return combine(mask, dest, [](QRgb a, QRgb b) { return a & b; });
}

QRect Canvas::orFrom(const QImage& picture, QPoint dest) {
    return combine(picture, dest, [](QRgb a, QRgb b) { return a | b; });
}

std::optional<std::uint32_t> Canvas::pixel(QPoint p) const {
    if (!rect().contains(p))
        return std::nullopt;
    // QImage::pixel gives 0xAARRGGBB, and toBgr turns it into the 0x00BBGGRR form the board uses.
    return toBgr(QColor(m_image.pixel(p)));
}

} // namespace kelvarn
