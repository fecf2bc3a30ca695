// The eighteen board pictures: sixteen illustrated overhead maps of the game's
// levels, the nearly white blank board and the cartoon face that stands for
// "no level". Each level is laid out by hand (rivers, roads, towns, key
// positions) over terrain grown from a generator seeded with its name.

#include "common/assets.h"
#include "drawers.h"
#include "levels.h"
#include "mapkit.h"
#include "output.h"

#include <QPainter>
#include <QRadialGradient>

namespace assetgen {

namespace {

constexpr int kJpegQuality = 88;

QImage blankBoard() {
    QImage img(MapKit::kWidth, MapKit::kHeight, QImage::Format_RGB32);
    img.fill(qRgb(252, 252, 250));
    return img;
}

// A friendly cartoon face: the board shows no level.
QImage noLevel() {
    QImage img(MapKit::kWidth, MapKit::kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient sky(332, 300, 420);
    sky.setColorAt(0, QColor(250, 246, 232));
    sky.setColorAt(1, QColor(214, 206, 184));
    p.fillRect(img.rect(), sky);

    const QPointF c(332, 330);
    // Face with a soft shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawEllipse(c + QPointF(8, 10), 196, 196);
    QRadialGradient skin(c + QPointF(-60, -70), 260);
    skin.setColorAt(0, QColor(255, 236, 120));
    skin.setColorAt(1, QColor(240, 180, 40));
    p.setPen(QPen(QColor(60, 40, 20), 7));
    p.setBrush(skin);
    p.drawEllipse(c, 196, 196);
    // A helmet sitting a little crooked.
    p.save();
    p.translate(c + QPointF(0, -108));
    p.rotate(-8);
    QPainterPath helmet;
    helmet.moveTo(-190, 40);
    helmet.cubicTo(-170, -130, 170, -130, 190, 40);
    helmet.lineTo(220, 52);
    helmet.lineTo(218, 66);
    helmet.lineTo(-218, 66);
    helmet.lineTo(-220, 52);
    helmet.closeSubpath();
    QLinearGradient steel(0, -100, 0, 66);
    steel.setColorAt(0, QColor(128, 140, 96));
    steel.setColorAt(1, QColor(70, 82, 50));
    p.setBrush(steel);
    p.setPen(QPen(QColor(40, 44, 24), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(helmet);
    p.setPen(QPen(QColor(200, 210, 170, 120), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(-120, -70, 160, 120), 100 * 16, 50 * 16);
    p.restore();
    // Eyes looking up at the missing map, and raised brows.
    for (int s : {-1, 1}) {
        const QPointF eye = c + QPointF(s * 70, 0);
        p.setPen(QPen(QColor(60, 40, 20), 5));
        p.setBrush(Qt::white);
        p.drawEllipse(eye, 34, 42);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(50, 34, 20));
        p.drawEllipse(eye + QPointF(s * 4, -14), 15, 17);
        p.setBrush(Qt::white);
        p.drawEllipse(eye + QPointF(s * 4 - 5, -20), 5, 5);
        p.setPen(QPen(QColor(60, 40, 20), 8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(eye.x() - 34, eye.y() - 80, 68, 40), (s < 0 ? 30 : 60) * 16, 90 * 16);
    }
    // A puzzled, lopsided mouth.
    p.setPen(QPen(QColor(60, 40, 20), 8, Qt::SolidLine, Qt::RoundCap));
    QPainterPath mouth;
    mouth.moveTo(c + QPointF(-70, 105));
    mouth.cubicTo(c + QPointF(-30, 88), c + QPointF(20, 128), c + QPointF(72, 92));
    p.drawPath(mouth);
    // Cheeks.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 120, 80, 70));
    p.drawEllipse(c + QPointF(-122, 62), 30, 18);
    p.drawEllipse(c + QPointF(122, 62), 30, 18);
    // A question mark floating beside the head.
    Lettering q;
    q.capHeight = 70;
    q.weight = 12;
    p.end();
    QPainter p2(&img);
    p2.setRenderHint(QPainter::Antialiasing);
    drawLettering(p2, QStringLiteral("?"), QPointF(560, 170), q, QColor(60, 40, 20),
                  QColor(255, 255, 255, 200), 4, Align::Centre);
    return img;
}

} // namespace

void drawMaps(Output& out) {
    using namespace kelvarn::assets;
    out.jpeg(kMapArad, drawArad(), kJpegQuality);
    out.jpeg(kMapBaksanValley, drawBaksanValley(), kJpegQuality);
    out.jpeg(kMapBarashka, drawBarashka(), kJpegQuality);
    out.jpeg(kMapBasovka, drawBasovka(), kJpegQuality);
    out.jpeg(kMapBondarevo, drawBondarevo(), kJpegQuality);
    out.jpeg(kMapHedgehog, drawHedgehog(), kJpegQuality);
    out.jpeg(kMapKonigsPlatz, drawKonigsPlatz(), kJpegQuality);
    out.jpeg(kMapKrasnyiOktyabr, drawKrasnyiOktyabr(), kJpegQuality);
    out.jpeg(kMapKaukasus, drawKaukasus(), kJpegQuality);
    out.jpeg(kMapLyesKrovy, drawLyesKrovy(), kJpegQuality);
    out.jpeg(kMapOdessa, drawOdessa(), kJpegQuality);
    out.jpeg(kMapOgledow, drawOgledow(), kJpegQuality);
    out.jpeg(kMapRakowice, drawRakowice(), kJpegQuality);
    out.jpeg(kMapStalingradKessel, drawStalingradKessel(), kJpegQuality);
    out.jpeg(kMapBlackDayJuly, drawBlackDayJuly(), kJpegQuality);
    out.jpeg(kMapOrel, drawOrel(), kJpegQuality);
    out.jpeg(kMapBlank, blankBoard(), kJpegQuality);
    out.jpeg(kMapNoLevel, noLevel(), kJpegQuality);
}

} // namespace assetgen
