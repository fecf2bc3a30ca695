#include "vectorart.h"

#include "pixelart.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace assetgen {

void paintShapes(QPainter& p, const Shapes& shapes) {
    for (const Shape& s : shapes) {
        p.save();
        p.setTransform(s.transform, true);
        p.setPen(s.pen);
        p.setBrush(s.brush);
        if (s.line && s.path.elementCount() == 2)
            p.drawLine(QPointF(s.path.elementAt(0)), QPointF(s.path.elementAt(1)));
        else
            p.drawPath(s.path);
        p.restore();
    }
}

QRectF boundsOf(const Shapes& shapes) {
    QRectF all;
    for (const Shape& s : shapes) {
        QPainterPath painted;
        if (s.brush.style() != Qt::NoBrush)
            painted = s.path;
        if (s.pen.style() != Qt::NoPen) {
            QPainterPathStroker stroker(s.pen);
            painted = painted.united(stroker.createStroke(s.path));
        }
        all = all.united(s.transform.map(painted).boundingRect());
    }
    return all;
}

namespace {

// The square of picture coordinates that a square picture shows of `view`.
QRectF squareAround(const QRectF& view) {
    const double side = std::max(view.width(), view.height());
    return QRectF(view.center().x() - side / 2, view.center().y() - side / 2, side, side);
}

QByteArray number(double v) {
    QByteArray text = QByteArray::number(std::round(v * 100) / 100, 'f', 2);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

QByteArray colour(const QColor& c) {
    return QColor(c.red(), c.green(), c.blue()).name().toLatin1();
}

QByteArray pathData(const QPainterPath& path) {
    QByteArray d;
    int start = 0;
    auto closeIfRound = [&](int end) {
        // A subpath that comes back to its start is closed, as Qt strokes it.
        if (end - start > 1 && QPointF(path.elementAt(start)) == QPointF(path.elementAt(end - 1)))
            d += "Z";
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeIfRound(i);
            start = i;
            d += "M" + number(e.x) + " " + number(e.y);
            break;
        case QPainterPath::LineToElement:
            d += "L" + number(e.x) + " " + number(e.y);
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element to = path.elementAt(i + 2);
            d += "C" + number(e.x) + " " + number(e.y) + " " + number(c2.x) + " " + number(c2.y) +
                 " " + number(to.x) + " " + number(to.y);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            fail(QStringLiteral("a curve without its start"));
        }
    }
    closeIfRound(path.elementCount());
    return d;
}

QByteArray capName(Qt::PenCapStyle cap) {
    switch (cap) {
    case Qt::RoundCap:
        return "round";
    case Qt::SquareCap:
        return "square";
    default:
        return "butt";
    }
}

QByteArray joinName(Qt::PenJoinStyle join) {
    switch (join) {
    case Qt::RoundJoin:
        return "round";
    case Qt::BevelJoin:
        return "bevel";
    default:
        return "miter";
    }
}

class SvgWriter {
  public:
    // The paint of a brush or pen as an attribute value, adding a gradient
    // to the definitions when it is one.
    QByteArray paint(const QBrush& brush) {
        if (brush.style() == Qt::NoBrush)
            return "none";
        if (brush.style() != Qt::LinearGradientPattern)
            return colour(brush.color());
        const auto* g = static_cast<const QLinearGradient*>(brush.gradient());
        const QByteArray id = "g" + QByteArray::number(m_gradients++);
        m_defs += "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" +
                  number(g->start().x()) + "\" y1=\"" + number(g->start().y()) + "\" x2=\"" +
                  number(g->finalStop().x()) + "\" y2=\"" + number(g->finalStop().y()) + "\">";
        for (const QGradientStop& stop : g->stops())
            m_defs += "<stop offset=\"" + number(stop.first) + "\" stop-color=\"" +
                      colour(stop.second) + "\"/>";
        m_defs += "</linearGradient>\n";
        return "url(#" + id + ")";
    }

    void shape(const Shape& s) {
        if (s.brush.style() != Qt::NoBrush && s.brush.style() != Qt::SolidPattern &&
            s.brush.style() != Qt::LinearGradientPattern)
            fail(QStringLiteral("a brush that vector art cannot write"));
        QByteArray out = "<path d=\"" + pathData(s.path) + "\"";
        const QTransform& t = s.transform;
        if (!t.isIdentity())
            out += " transform=\"matrix(" + number(t.m11()) + " " + number(t.m12()) + " " +
                   number(t.m21()) + " " + number(t.m22()) + " " + number(t.dx()) + " " +
                   number(t.dy()) + ")\"";
        out += " fill=\"" + paint(s.brush) + "\"";
        if (s.brush.style() != Qt::NoBrush && s.path.fillRule() == Qt::OddEvenFill)
            out += " fill-rule=\"evenodd\"";
        if (s.brush.style() == Qt::SolidPattern && s.brush.color().alpha() < 255)
            out += " fill-opacity=\"" + number(s.brush.color().alphaF()) + "\"";
        if (s.pen.style() != Qt::NoPen) {
            out += " stroke=\"" + paint(s.pen.brush()) + "\" stroke-width=\"" +
                   number(s.pen.widthF()) + "\" stroke-linecap=\"" + capName(s.pen.capStyle()) +
                   "\" stroke-linejoin=\"" + joinName(s.pen.joinStyle()) + "\"";
            if (s.pen.joinStyle() == Qt::MiterJoin || s.pen.joinStyle() == Qt::SvgMiterJoin)
                // Qt measures the limit from the join point in pen widths,
                // SVG across the whole miter.
                out += " stroke-miterlimit=\"" + number(2 * s.pen.miterLimit()) + "\"";
            if (s.pen.color().alpha() < 255)
                out += " stroke-opacity=\"" + number(s.pen.color().alphaF()) + "\"";
        }
        m_body += out + "/>\n";
    }

    QByteArray document(const QRectF& view, int size) const {
        const QByteArray side = QByteArray::number(size);
        QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!-- Written by tools/make-assets; do not edit. -->\n"
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                         side + "\" height=\"" + side + "\" viewBox=\"" + number(view.x()) + " " +
                         number(view.y()) + " " + number(view.width()) + " " +
                         number(view.height()) + "\">\n";
        if (!m_defs.isEmpty())
            svg += "<defs>\n" + m_defs + "</defs>\n";
        return svg + m_body + "</svg>\n";
    }

  private:
    QByteArray m_defs;
    QByteArray m_body;
    int m_gradients = 0;
};

} // namespace

QImage renderSquare(const Shapes& shapes, const QRectF& view, int size) {
    const QRectF square = squareAround(view);
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / square.width(), size / square.height());
    p.translate(-square.topLeft());
    paintShapes(p, shapes);
    p.end();
    return img.convertToFormat(QImage::Format_ARGB32);
}

QByteArray svgSquare(const Shapes& shapes, const QRectF& view, int size) {
    SvgWriter writer;
    for (const Shape& s : shapes)
        writer.shape(s);
    return writer.document(squareAround(view), size);
}

} // namespace assetgen
