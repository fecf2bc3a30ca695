// Window icons, the chat button's bubbles, the eraser and the emblem of the
// info window.

#include "buttons.h"
#include "common/assets.h"
#include "common/program.h"
#include "drawers.h"
#include "output.h"
#include "pixelart.h"
#include "strokefont.h"
#include "vectorart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace assetgen {

namespace {

// Shrinks a square master drawing to the given size with smooth filtering, then converts from
// premultiplied to plain ARGB32. appIcon takes 128 down to 32, and bubbleIcon takes it to whatever
// size it is given.
QImage finish(const QImage& big, int size) {
    return big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// All coordinates are fractions of r. Four cubics, mirror images about the vertical centre line,
// start at the top-centre dip at 4% of the height. They run out to the right shoulder at 8%, down
// to the point at the bottom centre, up the left side, and back across the left shoulder.
QPainterPath shieldPath(QRectF r) {
    QPainterPath path;
    const double w = r.width(), h = r.height();
    path.moveTo(r.left() + w * 0.5, r.top() + h * 0.04);
    path.cubicTo(r.left() + w * 0.68, r.top() + h * 0.12, r.left() + w * 0.86, r.top() + h * 0.12,
                 r.right(), r.top() + h * 0.08);
    path.cubicTo(r.right(), r.top() + h * 0.55, r.left() + w * 0.8, r.top() + h * 0.82,
                 r.left() + w * 0.5, r.bottom());
    path.cubicTo(r.left() + w * 0.2, r.top() + h * 0.82, r.left(), r.top() + h * 0.55, r.left(),
                 r.top() + h * 0.08);
    path.cubicTo(r.left() + w * 0.14, r.top() + h * 0.12, r.left() + w * 0.32, r.top() + h * 0.12,
                 r.left() + w * 0.5, r.top() + h * 0.04);
    path.closeSubpath();
    return path;
}

// One sword along the diagonal from (x0, y0) to (x1, y1), drawn on a 128 grid.
void sword(QPainter& p, QPointF from, QPointF to, const QColor& blade, const QColor& hilt) {
    // d is the unit vector from hilt to tip and n its perpendicular, so every part below is laid
    // out as distances along and across the sword, whatever its angle.
    const QLineF line(from, to);
    QLineF unit = line.unitVector();
    const QPointF d(unit.dx(), unit.dy());
    const QPointF n(-d.y(), d.x());
    const double len = line.length();
    // Blade with a point.
    QPainterPath b;
    // The blade is 9 wide (4.5 either side) from the hilt until 10 units before the tip, then
    // narrows to the tip point.
    b.moveTo(from + n * 4.5);
    b.lineTo(from + d * (len - 10) + n * 4.5);
    b.lineTo(to);
    b.lineTo(from + d * (len - 10) - n * 4.5);
    b.lineTo(from - n * 4.5);
    b.closeSubpath();
    p.setPen(QPen(QColor(40, 20, 10), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(blade);
    p.drawPath(b);
    // Cross guard and grip.
    p.setPen(QPen(QColor(40, 20, 10), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(hilt);
    QPainterPath guard;
    // The guard spans 22 across and runs from 4 behind to 2 ahead of the hilt point, straddling
    // the blade's base.
    guard.moveTo(from + n * 11 + d * 2);
    guard.lineTo(from - n * 11 + d * 2);
    guard.lineTo(from - n * 11 - d * 4);
    guard.lineTo(from + n * 11 - d * 4);
    guard.closeSubpath();
    p.drawPath(guard);
    QPainterPath grip;
    grip.moveTo(from + n * 3.5);
    grip.lineTo(from - d * 13 + n * 3.5);
    grip.lineTo(from - d * 13 - n * 3.5);
    grip.lineTo(from - n * 3.5);
    grip.closeSubpath();
    p.drawPath(grip);
    // The grip reaches 13 back; this radius-5 pommel centred 16 back therefore overlaps the grip's
    // end by 2.
    p.drawEllipse(from - d * 16, 5, 5);
}

// Drawn at 128 and reduced to 32. The shield box 10-118 is centred on x 64, and the swords mirror
// each other about that line: hilts at 47 and 81, tips at 92 and 36. Each pair sums to 128, so the
// swords cross in the middle. The second sword is painted over the first.
QImage appIcon() {
    QImage big(128, 128, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shield = shieldPath(QRectF(10, 4, 108, 120));
    // The gradient spans the shield's own top and bottom, 4 to 124, so the whole red-to-dark range
    // lands on it.
    QLinearGradient red(0, 4, 0, 124);
    red.setColorAt(0, QColor(226, 52, 40));
    red.setColorAt(1, QColor(130, 14, 12));
    p.setPen(QPen(QColor(40, 8, 6), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(red);
    p.drawPath(shield);
    p.setPen(QPen(QColor(240, 196, 90), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The gold border is a second, smaller shield path inset 11 on each side and at the top, drawn
    // without fill so the red shows through.
    p.drawPath(shieldPath(QRectF(21, 15, 86, 96)));
    const QColor blade(236, 236, 240), hilt(232, 180, 60);
    sword(p, QPointF(47, 84), QPointF(92, 30), blade, hilt);
    sword(p, QPointF(81, 84), QPointF(36, 30), blade, hilt);
    p.end();
    return finish(big, 32);
}

// Uniting the rounded body with the tail triangle gives a single outline, so the 9-wide pen draws
// no seam where they meet. At size 16 that pen comes to about 9 x 16 / 128, roughly 1.1 pixels.
QImage bubbleIcon(const QColor& fill, const QColor& outline, int size) {
    QImage big(128, 128, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(8, 14, 112, 76), 30, 30);
    QPainterPath tail;
    tail.moveTo(30, 80);
    tail.lineTo(18, 118);
    tail.lineTo(62, 86);
    tail.closeSubpath();
    bubble = bubble.united(tail);
    p.setPen(QPen(outline, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(bubble);
    p.end();
    return finish(big, size);
}

// The chat button: a speech bubble outlined in black on the grey button face.
QImage chatButton(QRgb fill) {
    // The 14 x 12 art placed at (3, 3) covers columns 3 to 16 and rows 3 to 14, inside the face's
    // bevel. Only the fill differs between the plain and alert versions.
    QImage img = greyButton(20, 20);
    paintArt(img, 3, 3,
             {"   ########   ", "  #ffffffff#  ", " #ffffffffff# ", "#ffffffffffff#",
              "#ffffffffffff#", "#ffffffffffff#", "#ffffffffffff#", " #ffffffffff# ",
              "  #ff#######  ", "  #f#         ", " #f#          ", " ##           "},
             {{'#', qRgb(0, 0, 0)}, {'f', fill}});
    return img;
}

// Drawn on opaque white at 72 and reduced by four to 18, so the result has no transparency. The
// painter is moved to (36, 38) and turned 35 degrees anticlockwise first, so the 60 x 24 body can
// be laid out around the origin.
QImage eraser() {
    QImage big(72, 72, QImage::Format_RGB32);
    big.fill(Qt::white);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(36, 38);
    p.rotate(-35);
    const QRectF body(-30, -12, 60, 24);
    p.setPen(QPen(QColor(40, 30, 34), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(244, 150, 164));
    p.drawRoundedRect(body, 4, 4);
    // The paper sleeve around the middle.
    p.setBrush(QColor(70, 112, 196));
    // The sleeve is drawn after the body so it covers it, and the pink highlight strip comes after
    // both, with no pen.
    p.drawRect(QRectF(-8, -12, 26, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 200, 208));
    p.drawRect(QRectF(-27, -9, 17, 4));
    p.end();
    return big.scaled(18, 18, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// A pistol seen from the side, muzzle to the right, drawn around its grip.
QPainterPath pistolPath() {
    // Built around the top of the grip as origin: the slide runs from x -14 to 52 above y 0, and
    // the grip drops to y 34.
    QPainterPath gun;
    // Slide and barrel.
    gun.addRoundedRect(QRectF(-14, -12, 66, 12), 2, 2);
    // Frame under the slide, with the grip raking back.
    QPainterPath frame;
    frame.moveTo(-12, 0);
    frame.lineTo(24, 0);
    frame.lineTo(24, 4);
    frame.lineTo(4, 4);
    frame.lineTo(2, 6);
    frame.lineTo(-2, 34);
    frame.lineTo(-18, 34);
    frame.lineTo(-14, 2);
    frame.closeSubpath();
    gun = gun.united(frame);
    // Trigger guard.
    QPainterPath guard;
    guard.addEllipse(QRectF(2, -1, 20, 16));
    QPainterPath hole;
    hole.addEllipse(QRectF(6, 2, 12, 10));
    // Subtracting the smaller ellipse leaves a ring for the trigger guard before it is merged in.
    gun = gun.united(guard.subtracted(hole));
    // Hammer and front sight.
    gun.addRect(QRectF(-18, -14, 5, 6));
    gun.addRect(QRectF(47, -15, 3, 3));
    return gun.simplified();
}

// The emblem of the info window: the program's initial in brass with two
// pistols crossed over it and, when asked for, its name beneath, on a
// 174 x 159 picture.
Shapes emblemShapes(bool withName) {
    // Returns the emblem as path, transform, pen and brush entries in 174 x 159 coordinates.
    // emblem paints them as they are, and drawDesktopIcons frames and renders them at other sizes.
    Shapes shapes;
    const QColor ink(46, 28, 8);

    // Stylised letters: the program's initial large, its name beneath, in brass.
    QLinearGradient brass(0, 60, 0, 150);
    brass.setColorAt(0, QColor(252, 222, 140));
    brass.setColorAt(0.5, QColor(214, 160, 52));
    brass.setColorAt(1, QColor(138, 88, 22));
    Lettering big;
    big.capHeight = 84;
    big.weight = 17;
    // The letter path serves as a centreline: the stroker turns it into a 17-wide outline with
    // square ends and mitred corners, which is then filled with brass and edged in ink.
    const QPainterPath k = letterPath(QStringLiteral("K"), big).translated(58, 122);
    QPainterPathStroker kStroker;
    kStroker.setWidth(big.weight);
    kStroker.setCapStyle(Qt::SquareCap);
    kStroker.setJoinStyle(Qt::MiterJoin);
    shapes.push_back({kStroker.createStroke(k).simplified(),
                      {},
                      QPen(ink, 3.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin),
                      brass});

    // The name path goes in twice: first in ink at 4.2 + 3.5 = 7.7 wide, then in light brass at
    // 4.2, leaving 1.75 of ink showing on each side. Starting at 87 minus half its width centres
    // it on the 174-wide canvas.
    if (withName) {
        Lettering name;
        name.capHeight = 17;
        name.weight = 4.2;
        name.tracking = 0.32;
        const QString title = QStringLiteral("KELVARN");
        const QPainterPath namePath =
            letterPath(title, name).translated(87 - letterWidth(title, name) / 2, 152);
        shapes.push_back({namePath,
                          {},
                          QPen(ink, name.weight + 3.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin),
                          Qt::NoBrush});
        shapes.push_back(
            {namePath,
             {},
             QPen(QColor(244, 206, 110), name.weight, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin),
             Qt::NoBrush});
    }

    // Two pistols crossed over the letters, muzzles up and outwards.
    const QPainterPath gun = pistolPath();
    // The gradient and the grip plate are given in the pistol's own coordinates, since each of its
    // entries carries the same transform t.
    QLinearGradient steel(-20, -15, -20, 35);
    steel.setColorAt(0, QColor(120, 126, 136));
    steel.setColorAt(0.4, QColor(62, 66, 74));
    steel.setColorAt(1, QColor(28, 30, 34));
    // Wooden grip plates and a line of light along the slide.
    QPainterPath plate;
    plate.moveTo(-11, 6);
    plate.lineTo(-1, 6);
    plate.lineTo(-4, 30);
    plate.lineTo(-15, 30);
    plate.closeSubpath();
    QPainterPath light;
    light.moveTo(-10, -10);
    light.lineTo(48, -10);
    // For side -1 the pistol is placed at x 57, unmirrored; for side 1 it goes to x 117, with x
    // scaled by -1.3 into a mirror image. QTransform applies the calls to a point in reverse
    // order. Each gun is therefore turned 40 degrees first, then scaled or mirrored, then moved.
    for (int side : {-1, 1}) {
        // The grip sits on one side and the muzzle reaches across to the other.
        QTransform t;
        t.translate(87 + side * 30, 84);
        t.scale(-side * 1.3, 1.3);
        t.rotate(-40);
        shapes.push_back({gun, t,
                          QPen(QColor(12, 12, 14), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin),
                          steel});
        shapes.push_back({plate, t, Qt::NoPen, QColor(120, 64, 30)});
        // The highlight stroke along the slide uses a partly transparent pen, alpha 180.
        shapes.push_back({light, t, QPen(QColor(200, 206, 214, 180), 1.5), Qt::NoBrush, true});
    }
    return shapes;
}

// Paints the shapes straight onto a canvas of the size they were laid out for, with no scaling.
QImage emblem() {
    QImage img(174, 159, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paintShapes(p, emblemShapes(true));
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The two chat buttons differ only in fill. The info window icon reuses letterICircle in blue at
// 16 x 16.
void drawIcons(Output& out) {
    using namespace kelvarn::assets;
    out.png(kAppIcon, appIcon());
    out.png(kChatWindowIcon, bubbleIcon(QColor(236, 240, 246), QColor(70, 80, 96), 16));
    out.png(kInfoWindowIcon, letterICircle(16, 16, QColor(40, 96, 176), QColor(18, 40, 80)));
    out.png(kChat, chatButton(qRgb(196, 198, 201)));
    out.png(kChatAlert, chatButton(qRgb(255, 128, 64)));
    out.png(kEraser, eraser());
    out.png(kEmblem, emblem());
}

// Renders the emblem without its name as eight PNG sizes and one SVG. Each goes through
// out.installed under a hicolor-style path built from the desktop id.
void drawDesktopIcons(Output& out) {
    // The emblem without its name, which no one could read at these sizes,
    // with a little air around it as desktop icons have.
    const Shapes shapes = emblemShapes(false);
    const QRectF bounds = boundsOf(shapes);
    // The margin is 3% of the longer side on every edge: bounds 150 wide would get 4.5 units each
    // way.
    const double air = std::max(bounds.width(), bounds.height()) * 0.03;
    const QRectF view = bounds.adjusted(-air, -air, air, air);
    const QString name = kelvarn::kDesktopId;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        out.installed(QStringLiteral("desktop/hicolor/%1x%1/apps/%2.png").arg(size).arg(name),
                      encodePng(renderSquare(shapes, view, size)));
    out.installed(QStringLiteral("desktop/hicolor/scalable/apps/%1.svg").arg(name),
                  svgSquare(shapes, view, 256));
}

} // namespace assetgen
