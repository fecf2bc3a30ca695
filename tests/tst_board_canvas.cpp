/*
 * Exercises Canvas on small plain images: clipped block copies, pixel-doubling stretches,
 * AND-then-OR stamping, the two-pixel pen, the current point and reads outside the image. Most
 * checks compare the rectangle a Canvas call returns with the bounding box of the pixels that
 * differ from the plain fill, so the change a call reports and the change it really made must
 * agree.
 */
#include "board/canvas.h"
#include "board_fixture.h"
#include "common/units.h"

#include <QTest>

using namespace kelvarn;
using kelvarn::test::patternMap;

namespace {
constexpr QRgb kPlain = 0xFF102030;

QImage plain(int w, int h, QRgb c = kPlain) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The set of pixels that differ from the plain fill.
QRect touched(const QImage& img) {
    // Uniting 1 x 1 rectangles grows r into the bounding box of the differing pixels, not an exact
    // set of them; when nothing changed it stays a null QRect.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != kPlain)
                r |= QRect(x, y, 1, 1);
    return r;
}
} // namespace

class TstBoardCanvas : public QObject {
    Q_OBJECT
  private slots:
    void copyClipsAtEveryEdge_data();
    void copyClipsAtEveryEdge();
    void stretchReplicatesPixels();
    void maskAndPictureStamping();
    void penIsTwoPixelsWide_data();
    void penIsTwoPixelsWide();
    void currentPointAndReset();
    void pixelOutsideIsNone();
};

void TstBoardCanvas::copyClipsAtEveryEdge_data() {
    QTest::addColumn<QRect>("source");
    QTest::addColumn<QPoint>("dest");
    QTest::addColumn<QRect>("expected");
    // A 20 x 16 canvas; the source is a 30 x 30 picture.
    QTest::newRow("inside") << QRect(5, 5, 4, 4) << QPoint(2, 3) << QRect(2, 3, 4, 4);
    // The 10 x 10 block lands on -5..4 in both axes and only 0..4 is on the canvas, giving 5 x 5
    // at the origin.
    QTest::newRow("negative dest") << QRect(5, 5, 10, 10) << QPoint(-5, -5) << QRect(0, 0, 5, 5);
    QTest::newRow("far dest") << QRect(0, 0, 10, 10) << QPoint(15, 12) << QRect(15, 12, 5, 4);
    // Source x -3..6 and y -2..7 keep only 0..6 and 0..7 of the picture, 7 x 8, which the matching
    // destination offset puts at (0, 0).
    QTest::newRow("negative source")
        << QRect(-3, -2, 10, 10) << QPoint(-3, -2) << QRect(0, 0, 7, 8);
    QTest::newRow("source past its end")
        << QRect(25, 25, 10, 10) << QPoint(0, 0) << QRect(0, 0, 5, 5);
    QTest::newRow("wholly outside") << QRect(0, 0, 5, 5) << QPoint(30, 2) << QRect();
    QTest::newRow("far negative") << QRect(0, 0, 5, 5) << QPoint(-32768, -32768) << QRect();
}

void TstBoardCanvas::copyClipsAtEveryEdge() {
    QFETCH(QRect, source);
    QFETCH(QPoint, dest);
    QFETCH(QRect, expected);
    const QImage from = patternMap(30, 30);
    Canvas c(plain(20, 16));
    const QRect changed = c.copyFrom(from, source, dest);
    QCOMPARE(changed, expected);
    QCOMPARE(touched(c.image()), expected);
    // Offset from a canvas pixel back to its source pixel; in the inside row (5, 5) - (2, 3) = (3,
    // 2), so canvas pixel (2, 3) must equal picture pixel (5, 5).
    const QPoint shift = source.topLeft() - dest;
    for (int y = expected.top(); y <= expected.bottom(); ++y)
        for (int x = expected.left(); x <= expected.right(); ++x)
            QCOMPARE(c.image().pixel(x, y), from.pixel(x + shift.x(), y + shift.y()));
}

void TstBoardCanvas::stretchReplicatesPixels() {
    const QImage map = patternMap(664, 633);
    // Doubling must copy each source pixel into a 2 x 2 block with no blending, so big(x, y)
    // equals map(x / 2, y / 2).
    const QImage big = stretchedImage(map, map.size() * 2);
    QCOMPARE(big.size(), QSize(1328, 1266));
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            if (big.pixel(x, y) != map.pixel(x / 2, y / 2))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is not replicated").arg(x).arg(y)));

    // Stretching into part of a canvas stays within the target rectangle.
    Canvas c(plain(10, 10));
    // Doubled, the 2 x 2 picture would reach (11, 11); the 10 x 10 canvas keeps only x and y 8..9,
    // and the returned rectangle is clipped to match.
    QCOMPARE(c.stretchFrom(patternMap(2, 2), QRect(0, 0, 2, 2), QRect(8, 8, 4, 4)),
             QRect(8, 8, 2, 2));
    QCOMPARE(touched(c.image()), QRect(8, 8, 2, 2));

    // A source rectangle reaching past the source's edge leaves the columns
    // it cannot fill as they were, in every row, repeated rows included.
    const QImage before = patternMap(8, 4, 99);
    Canvas d(before);
    const QImage small = patternMap(2, 2);
    // A 4-wide source rectangle scaled to 8 maps source columns 2 and 3, which the 2-wide picture
    // lacks, onto canvas columns 4..7; those keep their old pixels, yet the returned rectangle
    // still reports the whole 8 x 4 target.
    QCOMPARE(d.stretchFrom(small, QRect(0, 0, 4, 2), QRect(0, 0, 8, 4)), QRect(0, 0, 8, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            QCOMPARE(d.image().pixel(x, y), x < 4 ? small.pixel(x / 2, y / 2) : before.pixel(x, y));
}

void TstBoardCanvas::maskAndPictureStamping() {
    const QImage background = patternMap(12, 12);
    QImage mask(4, 4, QImage::Format_RGB32);
    QImage picture(4, 4, QImage::Format_RGB32);
    mask.fill(qRgb(255, 255, 255));
    picture.fill(qRgb(0, 0, 0));
    mask.setPixel(1, 1, qRgb(0, 0, 0));
    picture.setPixel(1, 1, qRgb(0x12, 0x34, 0x56));
    mask.setPixel(2, 1, qRgb(0x0F, 0xF0, 0x3C)); // a partial mask combines bitwise
    picture.setPixel(2, 1, qRgb(0x80, 0x01, 0x02));

    Canvas c(background);
    // The 4 x 4 stamp at (-1, 9) spans x -1..2 and y 9..12; on the 12 x 12 canvas that leaves x
    // 0..2 and y 9..11, the 3 x 3 rectangle both calls return.
    const QPoint at(-1, 9); // clipped at the left and the bottom
    QCOMPARE(c.andFrom(mask, at), QRect(0, 9, 3, 3));
    QCOMPARE(c.orFrom(picture, at), QRect(0, 9, 3, 3));
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const QPoint m(x - at.x(), y - at.y());
            QRgb want = background.pixel(x, y);
            if (QRect(0, 0, 4, 4).contains(m))
                want = ((want & mask.pixel(m)) | picture.pixel(m)) | 0xFF000000u;
            QCOMPARE(c.image().pixel(x, y), want);
        }
    }
    // Canvas pixel (0, 10) is stamp pixel (1, 1), where the black mask clears the background and
    // the picture sets qRgb(0x12, 0x34, 0x56); pixel() reports it as 0x00563412, red in the low
    // byte and no alpha.
    QCOMPARE(c.pixel(QPoint(0, 10)), std::optional<std::uint32_t>(0x00563412));
}

void TstBoardCanvas::penIsTwoPixelsWide_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("covered");
    QTest::addColumn<int>("count");
    // The pen covers its point plus the pixels to the right and below, so a lone dot fills 2 x 2;
    // at (-1, -1) or on the far corner only one of those four lies on the canvas.
    QTest::newRow("dot") << QPoint(3, 3) << QPoint(3, 3) << QRect(3, 3, 2, 2) << 4;
    QTest::newRow("dot at the corner")
        << QPoint(-1, -1) << QPoint(-1, -1) << QRect(0, 0, 1, 1) << 1;
    QTest::newRow("dot on the far edge")
        << QPoint(19, 15) << QPoint(19, 15) << QRect(19, 15, 1, 1) << 1;
    QTest::newRow("horizontal") << QPoint(2, 4) << QPoint(7, 4) << QRect(2, 4, 7, 2) << 14;
    QTest::newRow("vertical upwards") << QPoint(5, 9) << QPoint(5, 6) << QRect(5, 6, 2, 5) << 10;
    // Four 2 x 2 squares from (0, 0) to (3, 3), each overlapping the next by one pixel, give 16 -
    // 3 = 13 pixels inside a 5 x 5 box.
    QTest::newRow("diagonal") << QPoint(0, 0) << QPoint(3, 3) << QRect(0, 0, 5, 5) << 13;
    QTest::newRow("from far outside")
        << QPoint(-30000, 5) << QPoint(2, 5) << QRect(0, 5, 4, 2) << 8;
}

void TstBoardCanvas::penIsTwoPixelsWide() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, covered);
    QFETCH(int, count);
    Canvas c(plain(20, 16));
    c.setCurrentPoint(from);
    const QRect changed = from == to ? c.plot(to, 0x0000FF00) : c.lineTo(to, 0x0000FF00);
    QCOMPARE(changed, covered);
    QCOMPARE(touched(c.image()), covered);
    int green = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            green += c.image().pixel(x, y) == qRgb(0, 255, 0);
    QCOMPARE(green, count);
    // Even a stroke starting far off the canvas must leave the current point at to.
    QCOMPARE(c.currentPoint(), to);
}

void TstBoardCanvas::currentPointAndReset() {
    Canvas c(plain(20, 16));
    c.plot(QPoint(4, 4), 0x000000FF);
    c.lineTo(QPoint(10, 4), 0x000000FF);
    QCOMPARE(c.currentPoint(), QPoint(10, 4));
    // Block copies leave the current point alone.
    c.copyFrom(patternMap(5, 5), QRect(0, 0, 5, 5), QPoint(0, 0));
    QCOMPARE(c.currentPoint(), QPoint(10, 4));
    // A new picture wipes the drawing; the next line still starts where the
    // last one ended.
    c.setPicture(plain(20, 16));
    QCOMPARE(c.currentPoint(), QPoint(10, 4));
    QCOMPARE(touched(c.image()), QRect());
}

void TstBoardCanvas::pixelOutsideIsNone() {
    Canvas c(plain(3, 3));
    QVERIFY(c.pixel(QPoint(2, 2)).has_value());
    // Valid coordinates run 0..2 on a 3 x 3 image; one past the right edge or one above the top
    // gives no value.
    QVERIFY(!c.pixel(QPoint(3, 0)).has_value());
    QVERIFY(!c.pixel(QPoint(0, -1)).has_value());
    Canvas empty;
    QCOMPARE(empty.plot(QPoint(1, 1), 0), QRect());
    QCOMPARE(empty.copyFrom(patternMap(3, 3), QRect(0, 0, 3, 3), QPoint(0, 0)), QRect());
}

QTEST_GUILESS_MAIN(TstBoardCanvas)
#include "tst_board_canvas.moc"
