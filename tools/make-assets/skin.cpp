// The window skin (bevelled edge pieces) and the tool tray under the board.

#include "common/assets.h"
#include "drawers.h"
#include "output.h"
#include "pixelart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace assetgen {

namespace {

constexpr int kBand = 13;

// The bevel, from the window's outer edge inwards: black, a light line, nine
// rows of dark grey, a darker line, black.
QRgb bandColour(int depth) {
    if (depth <= 0 || depth >= kBand - 1)
        return qRgb(0, 0, 0);
    if (depth == 1)
        return qRgb(165, 163, 160);
    if (depth == kBand - 2)
        return qRgb(81, 81, 81);
    return qRgb(105, 102, 99);
}

// A corner whose outer sides face left/right and top/bottom as given; the
// bands of its two edges meet along the diagonal.
QImage corner(bool right, bool bottom) {
    QImage img(kBand, kBand, QImage::Format_RGB32);
    for (int y = 0; y < kBand; ++y)
        for (int x = 0; x < kBand; ++x) {
            const int dx = right ? kBand - 1 - x : x;
            const int dy = bottom ? kBand - 1 - y : y;
            img.setPixel(x, y, bandColour(std::min(dx, dy)));
        }
    return img;
}

QImage sideEdge() {
    QImage img(kBand, 54, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < kBand; ++x)
            img.setPixel(x, y, bandColour(x));
    return img;
}

QImage topEdge() {
    QImage img(54, kBand, QImage::Format_RGB32);
    for (int y = 0; y < kBand; ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, bandColour(y));
    return img;
}

// The tray is drawn as one long rounded bar and cut into its three pieces, so
// that the stretched middle piece matches both ends exactly.
constexpr int kTrayLeftWidth = 147, kTrayMiddleWidth = 71, kTrayRightWidth = 92;
constexpr int kTrayHeight = 34;

QImage trayBar() {
    const int width = kTrayLeftWidth + kTrayMiddleWidth + kTrayRightWidth;
    QImage img(width, kTrayHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(0.5, 0.5, width - 1, kTrayHeight - 1), 13, 13);
    QLinearGradient fill(0, 0, 0, kTrayHeight);
    fill.setColorAt(0.0, QColor(150, 153, 156));
    fill.setColorAt(0.08, QColor(124, 127, 131));
    fill.setColorAt(0.55, QColor(104, 106, 110));
    fill.setColorAt(0.92, QColor(88, 90, 93));
    fill.setColorAt(1.0, QColor(70, 71, 73));
    p.setBrush(fill);
    p.setPen(QPen(QColor(38, 38, 40), 1));
    p.drawPath(body);
    // A thin highlight just inside the top edge gives the bar some roundness.
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawLine(QPointF(12, 1.5), QPointF(width - 12, 1.5));
    p.end();
    return img;
}

void slot(QImage& img, QRect tool) {
    QPainter p(&img);
    const QRect white = tool.adjusted(-2, -2, 2, 2);
    p.fillRect(white.adjusted(-1, -1, 1, 1), QColor(44, 44, 46));
    p.fillRect(white, Qt::white);
    // A faint inner shadow along the top and left, as if the slot were cut in.
    p.fillRect(QRect(white.left(), white.top(), white.width(), 1), QColor(200, 200, 200));
    p.fillRect(QRect(white.left(), white.top(), 1, white.height()), QColor(214, 214, 214));
}

QImage slideBar() {
    QImage img(127, 8, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(170, 170, 170));
    p.drawRoundedRect(QRectF(0, 0.5, 127, 7.5), 3.75, 3.75);
    p.setBrush(QColor(52, 52, 54));
    p.drawRoundedRect(QRectF(0, 0, 127, 7), 3.5, 3.5);
    p.setBrush(QColor(78, 79, 81));
    p.drawRoundedRect(QRectF(1.5, 2.5, 124, 3.5), 1.75, 1.75);
    p.end();
    return img;
}

QImage slider() {
    const Palette colours = {{'.', qRgba(0, 0, 0, 0)},
                             {'#', qRgb(48, 28, 8)},
                             {'o', qRgb(255, 128, 0)},
                             {'h', qRgb(255, 196, 128)},
                             {'s', qRgb(204, 92, 0)}};
    return fromArt({"......#......", ".....#h#.....", "....#hoo#....", "...#hooos#...",
                    "..#hoooos#...", "..#hooooos#..", ".#hoooooos#..", ".#hooooooos#.",
                    "#hooooooooos#", "#############", "....#hos#....", "....#hos#....",
                    "....#hos#....", "....#hos#....", "....#hss#....", "....#####...."},
                   colours, QImage::Format_ARGB32);
}

} // namespace

void drawSkin(Output& out) {
    out.png(kelvarn::assets::kSkinTopLeft, corner(false, false));
    out.png(kelvarn::assets::kSkinTopRight, corner(true, false));
    out.png(kelvarn::assets::kSkinBottomLeft, corner(false, true));
    out.png(kelvarn::assets::kSkinBottomRight, corner(true, true));
    out.png(kelvarn::assets::kSkinSide, sideEdge());
    out.png(kelvarn::assets::kSkinTopBottom, topEdge());

    const QImage bar = trayBar();
    QImage left = bar.copy(0, 0, kTrayLeftWidth, kTrayHeight);
    // The four tools' pictures sit at these places in the tray (pixels).
    slot(left, QRect(25, 8, 26, 18));
    slot(left, QRect(62, 7, 20, 20));
    slot(left, QRect(92, 7, 20, 20));
    slot(left, QRect(122, 7, 20, 20));
    QImage middle(kTrayMiddleWidth, kTrayHeight, QImage::Format_ARGB32_Premultiplied);
    const int sample = kTrayLeftWidth + kTrayMiddleWidth / 2;
    for (int y = 0; y < kTrayHeight; ++y)
        for (int x = 0; x < kTrayMiddleWidth; ++x)
            middle.setPixel(x, y, bar.pixel(sample, y));
    const QImage right =
        bar.copy(kTrayLeftWidth + kTrayMiddleWidth, 0, kTrayRightWidth, kTrayHeight);
    out.png(kelvarn::assets::kTrayLeft, left.convertToFormat(QImage::Format_ARGB32));
    out.png(kelvarn::assets::kTrayMiddle, middle.convertToFormat(QImage::Format_ARGB32));
    out.png(kelvarn::assets::kTrayRight, right.convertToFormat(QImage::Format_ARGB32));
    out.png(kelvarn::assets::kSlideBar, slideBar().convertToFormat(QImage::Format_ARGB32));
    out.png(kelvarn::assets::kSlider, slider());
}

} // namespace assetgen
