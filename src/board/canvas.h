#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>

namespace kelvarn {

// A persistent 24-bit raster surface with a current point: the board and its
// hidden clean copies are each one. It keeps two images: the picture it was
// last given, and that picture with everything drawn on top of it.
//
// Every operation clips at every edge, so positions left of, above, right of
// or below the canvas are fine (the pointer stays captured while a button is
// held and can leave the board). Operations that change pixels return the
// rectangle they changed, clipped to the canvas (empty when nothing changed),
// so the view repaints only that.
//
// The pen is 2 pixels wide: a plotted point fills the 2 x 2 square from
// (x, y) to (x + 1, y + 1), and a line is that square stamped at every pixel
// of the one-pixel line from its start to its end, both ends included. Every
// board draws the same items the same way, so boards stay alike.
class Canvas {
  public:
    static constexpr int kPenWidth = 2;
    static constexpr QImage::Format kFormat = QImage::Format_RGB32;

    Canvas() = default;
    explicit Canvas(const QImage& picture) { setPicture(picture); }

    // Replaces the whole content with the picture and takes its size; the
    // drawing on the previous picture is gone. The current point stays.
    void setPicture(const QImage& picture);
    // A fresh picture of the given size, filled with one colour (0x00BBGGRR).
    void setBlank(QSize size, std::uint32_t colour);

    const QImage& image() const { return m_image; }
    const QImage& picture() const { return m_picture; }
    QSize size() const { return m_image.size(); }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    QRect rect() const { return m_image.rect(); }
    bool isNull() const { return m_image.isNull(); }

    QPoint currentPoint() const { return m_current; }
    void setCurrentPoint(QPoint p) { m_current = p; }

    // Plots a 2-pixel dot in the colour; it becomes the current point.
    QRect plot(QPoint p, std::uint32_t colour);
    // A 2-pixel line from the current point to the end, which becomes the
    // current point.
    QRect lineTo(QPoint end, std::uint32_t colour);

    // Plain copy of the source rectangle with its top left at dest.
    QRect copyFrom(const QImage& source, QRect sourceRect, QPoint dest);
    // Plain copy with stretching: the source rectangle fills the destination
    // rectangle, each destination pixel taking its nearest source pixel
    // (pixel replication).
    QRect stretchFrom(const QImage& source, QRect sourceRect, QRect destRect);
    // Bitwise AND of the whole mask, and bitwise OR of the whole picture, into
    // the canvas with their top left at dest.
    QRect andFrom(const QImage& mask, QPoint dest);
    QRect orFrom(const QImage& picture, QPoint dest);

    // The colour (0x00BBGGRR) at a pixel, nullopt outside the canvas.
    std::optional<std::uint32_t> pixel(QPoint p) const;

  private:
    QRect stampPen(QPoint p, QRgb rgb);
    template <typename Op> QRect combine(const QImage& source, QPoint dest, Op op);

    QImage m_picture;
    QImage m_image;
    QPoint m_current{0, 0};
};

// The image in the canvas format (24-bit colour, opaque).
QImage toCanvasFormat(const QImage& image);
// The whole image stretched to the size by pixel replication; null when the
// image is null or the memory cannot be had.
QImage stretchedImage(const QImage& image, QSize size);

} // namespace kelvarn
