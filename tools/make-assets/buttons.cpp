// Grey picture buttons: captioned ones and the small symbol buttons.

#include "buttons.h"
#include "common/assets.h"
#include "drawers.h"
#include "output.h"
#include "pixelart.h"

#include <QPainter>

namespace assetgen {

// Paints the bevel pixel by pixel: the outer ring takes the outline, row and column 1 the
// highlight, and the second-to-last row and column the shadow. The interior gets that row's
// gradient fill. The tests run in that order, so the outer ring wins wherever they overlap. Every
// colour comes from qRgb, so each pixel starts fully opaque.
QImage greyButton(int width, int height) {
    QImage img(width, height, QImage::Format_ARGB32);
    const QRgb outline = qRgb(46, 47, 49);
    for (int y = 0; y < height; ++y) {
        // Light at the top, a little darker towards the bottom.
        const double t = double(y) / (height - 1);
        // For a 20-high button, t runs from 0 at y 0 to 1 at y 19, so the fill goes from (206,
        // 208, 211) to (166, 168, 172). Both end rows are covered by the outline anyway.
        const QRgb fill = qRgb(int(206 - 40 * t), int(208 - 40 * t), int(211 - 39 * t));
        for (int x = 0; x < width; ++x) {
            QRgb c = fill;
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1)
                c = outline;
            else if (y == 1 || x == 1)
                c = qRgb(236, 237, 238);
            else if (y == height - 2 || x == width - 2)
                c = qRgb(128, 130, 133);
            img.setPixel(x, y, c);
        }
    }
    // Softened corners: the outline's corner pixels let the panel show through.
    for (QPoint pt :
         {QPoint(0, 0), QPoint(width - 1, 0), QPoint(0, height - 1), QPoint(width - 1, height - 1)})
        img.setPixel(pt, qRgba(0, 0, 0, 0));
    // Once the outer corners are cleared, the inner corner pixels are darkened so the rounding
    // reads as a step. This overwrites whatever highlight or shadow the first loop left there.
    for (QPoint pt :
         {QPoint(1, 1), QPoint(width - 2, 1), QPoint(1, height - 2), QPoint(width - 2, height - 2)})
        img.setPixel(pt, qRgb(96, 97, 99));
    return img;
}

namespace {

// The one dark colour used for every caption, chevron, bar and square outline below.
constexpr QRgb kInk = qRgb(30, 30, 32);

// Captions sit on a 20-high face. Adding 1 before halving rounds the left margin up: with width 54
// and a caption measured at 21 pixels, x is (54 - 21 + 1) / 2 = 17.
QImage captioned(int width, const QString& caption) {
    QImage img = greyButton(width, 20);
    const int x = (width - captionWidth(caption) + 1) / 2;
    drawCaption(img, caption, x, 13, kInk);
    return img;
}

// Two bold chevrons pointing left.
QImage back() {
    // Each chevron is a 3-pixel-wide stroke. Its offset from the apex column shrinks from 4 at y 5
    // to 0 at y 9, stays 0 at y 10 and grows back to 4 at y 14, giving a two-row point. With
    // apexes at 4 and 10, the ink spans columns 4 to 16.
    QImage img = greyButton(20, 20);
    for (int apex : {4, 10})
        for (int y = 5; y <= 14; ++y) {
            const int off = y <= 9 ? 9 - y : y - 10;
            for (int dx = 0; dx < 3; ++dx)
                img.setPixel(apex + off + dx, y, kInk);
        }
    return img;
}

// On the 11-square face, row and column 5 are the exact centre, and the ink runs from 2 to 8. This
// leaves the highlight at 1 and the shadow at 9 untouched.
QImage plusMinus(bool plus) {
    QImage img = greyButton(11, 11);
    for (int i = 2; i <= 8; ++i) {
        img.setPixel(i, 5, kInk);
        if (plus)
            img.setPixel(5, i, kInk);
    }
    return img;
}

// The three text colours the button steps through, orange, black and white,
// as three outlined squares stepping down from the top left, each over the
// one before.
QImage textColour() {
    // Not built on greyButton: the 13 x 14 transparent canvas exactly fits the last 6-pixel square
    // at (7, 8), which ends at column 12 and row 13.
    QImage img(13, 14, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const struct {
        QPoint at;
        QRgb fill;
    } squares[] = {
        {{0, 0}, qRgb(255, 128, 0)}, {{3, 4}, qRgb(1, 0, 0)}, {{7, 8}, qRgb(255, 255, 255)}};
    constexpr int kSide = 6;
    // Squares are painted in array order, so each covers the overlapping corner of the one before,
    // leaving white on top.
    for (const auto& sq : squares)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const bool edge = x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1;
                img.setPixel(sq.at.x() + x, sq.at.y() + y, edge ? kInk : sq.fill);
            }
    return img;
}

} // namespace

// Draws the antialiased disc through QPainter, then ends the painter before writing the letter's
// pixels directly. For 16 x 15, r is 7.2 and the ellipse radius 6.7, so the 1-pixel ring reaches
// 7.2, inside the 7.5 half-height.
QImage letterICircle(int width, int height, QColor disc, QColor ring) {
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width / 2.0, height / 2.0);
    const double r = std::min(width, height) / 2.0 - 0.3;
    p.setPen(QPen(ring, 1));
    p.setBrush(disc);
    p.drawEllipse(centre, r - 0.5, r - 0.5);
    p.end();
    // The letter itself is set pixel by pixel so that it stays sharp.
    const int cx = width / 2 - 1, top = (height - 11) / 2 + 1;
    const QRgb white = qRgb(255, 255, 255);
    for (int dx = 0; dx < 2; ++dx) {
        img.setPixel(cx + dx, top, white);
        img.setPixel(cx + dx, top + 1, white);
        for (int y = top + 3; y <= top + 8; ++y)
            img.setPixel(cx + dx, y, white);
    }
    img.setPixel(cx - 1, top + 3, white);
    for (int x = cx - 1; x <= cx + 2; ++x)
        img.setPixel(x, top + 8, white);
    return img.convertToFormat(QImage::Format_ARGB32);
}

// Caption widths grow with the word: 54 for the short ones, 62 for Start and Connect, 78 for
// Disconnect.
void drawButtons(Output& out) {
    using namespace kelvarn::assets;
    out.png(kButtonSave, captioned(54, QStringLiteral("Save")));
    out.png(kButtonLoad, captioned(54, QStringLiteral("Load")));
    out.png(kButtonClear, captioned(54, QStringLiteral("Clear")));
    out.png(kButtonJoin, captioned(54, QStringLiteral("Join")));
    out.png(kButtonHost, captioned(54, QStringLiteral("Host")));
    out.png(kButtonStart, captioned(62, QStringLiteral("Start")));
    out.png(kButtonConnect, captioned(62, QStringLiteral("Connect")));
    out.png(kButtonDisconnect, captioned(78, QStringLiteral("Disconnect")));
    out.png(kButtonSend, captioned(54, QStringLiteral("Send")));
    out.png(kButtonBack, back());
    out.png(kButtonAdd, plusMinus(true));
    out.png(kButtonRemove, plusMinus(false));
    out.png(kButtonTextColor, textColour());
    out.png(kButtonInfo, letterICircle(16, 15, QColor(44, 48, 56), QColor(20, 20, 22)));
}

} // namespace assetgen
