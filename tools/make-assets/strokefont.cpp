/*
 * Turns text into stroked vector lettering. Each character is upper-cased and looked up in a
 * built-in table of strokes drawn on a 10-unit cap grid. Its points are parsed, scaled by the
 * style's cap height, slanted, and joined into a QPainterPath as straight segments or Catmull-Rom
 * curves. forEachGlyph places glyphs left to right in one pass, and both letterPath and
 * letterWidth use it, so the measured width always matches the drawn path. drawLettering measures
 * the text, shifts it for alignment, then strokes a halo under the ink. A missing character or a
 * malformed point stops the tool through fail.
 */
#include "strokefont.h"

#include "pixelart.h"

#include <QHash>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

namespace assetgen {

namespace {

// Each glyph: its advance and its strokes, on a grid where capitals are 10
// high (0 at the top, 10 on the baseline). Strokes are separated by '|',
// points by ',', coordinates by a space; a stroke that starts with '~' is a
// smooth curve through its points (closed when it ends where it began).
struct StrokeGlyph {
    // In grid units, so it is multiplied by capHeight/10. It may be 0 for single vertical strokes
    // such as 'I', '.' or ':', whose spacing then comes only from the gap between glyphs.
    double advance;
    const char* strokes;
};

// Built once, on the first call. Keys are capitals only, because forEachGlyph upper-cases the text
// before looking it up.
const QHash<QChar, StrokeGlyph>& glyphs() {
    static const QHash<QChar, StrokeGlyph> table = {
        {u'A', {7, "0 10,3.5 0,7 10|1.3 6.5,5.7 6.5"}},
        {u'B',
         {6.6, "0 5,0 0,3.6 0|~3.6 0,5.4 0.7,5.9 2.5,5.3 4.3,3.8 5|0 5,3.8 5|~3.8 5,5.9 5.8,6.5 "
               "7.6,5.9 9.3,4 10|4 10,0 10,0 5"}},
        {u'C',
         {7, "~6.6 2,5.2 0.4,3.5 0,1.6 0.7,0.4 2.6,0 5,0.4 7.4,1.6 9.3,3.5 10,5.2 9.6,6.6 8"}},
        {u'D', {7, "0 0,0 10,2.8 10|0 0,2.8 0|~2.8 0,5.4 1,6.7 5,5.4 9,2.8 10"}},
        {u'E', {6, "6 0,0 0,0 10,6 10|0 5,4.6 5"}},
        {u'F', {6, "6 0,0 0,0 10|0 5,4.6 5"}},
        {u'G',
         {7.3, "~6.6 2,5.2 0.4,3.5 0,1.6 0.7,0.4 2.6,0 5,0.4 7.4,1.6 9.3,3.5 10,5.3 9.6,6.8 "
               "8.6|6.8 8.6,6.8 5.7,3.9 5.7"}},
        {u'H', {6.8, "0 0,0 10|6.8 0,6.8 10|0 5,6.8 5"}},
        {u'I', {0, "0 0,0 10"}},
        {u'J', {5.3, "~5.3 0,5.3 4,5.3 7,4.6 9.2,2.7 10,0.9 9.5,0 7.6"}},
        {u'K', {6.5, "0 0,0 10|6.3 0,0 6.6|2.3 4.4,6.5 10"}},
        {u'L', {5.6, "0 0,0 10,5.6 10"}},
        {u'M', {8.4, "0 10,0 0,4.2 10,8.4 0,8.4 10"}},
        {u'N', {7, "0 10,0 0,7 10,7 0"}},
        {u'O', {8, "~4 0,1.3 1,0 5,1.3 9,4 10,6.7 9,8 5,6.7 1,4 0"}},
        {u'P', {6.3, "0 10,0 0,3.8 0|~3.8 0,5.7 0.8,6.3 2.7,5.7 4.6,3.8 5.4|3.8 5.4,0 5.4"}},
        {u'Q', {8, "~4 0,1.3 1,0 5,1.3 9,4 10,6.7 9,8 5,6.7 1,4 0|4.6 7.3,7.8 10.6"}},
        {u'R',
         {6.5,
          "0 10,0 0,3.8 0|~3.8 0,5.7 0.8,6.3 2.7,5.7 4.6,3.8 5.4|3.8 5.4,0 5.4|3.4 5.4,6.5 10"}},
        {u'S',
         {6.4, "~6.1 1.6,4.6 0.2,3.1 0,1.3 0.5,0.3 2,0.7 3.8,2.7 4.8,4.6 5.5,6.1 6.6,6.4 8.3,5.3 "
               "9.6,3.2 10,1.4 9.7,0 8.3"}},
        {u'T', {7, "0 0,7 0|3.5 0,3.5 10"}},
        {u'U', {6.8, "~0 0,0 3.5,0 6.8,0.9 9.2,3.4 10,5.9 9.2,6.8 6.8,6.8 3.5,6.8 0"}},
        {u'V', {7, "0 0,3.5 10,7 0"}},
        {u'W', {10, "0 0,2.5 10,5 0,7.5 10,10 0"}},
        {u'X', {6.6, "0 0,6.6 10|6.6 0,0 10"}},
        {u'Y', {7, "0 0,3.5 5,7 0|3.5 5,3.5 10"}},
        {u'Z', {6.4, "0 0,6.4 0,0 10,6.4 10"}},
        {u'0', {6, "~3 0,0.8 1.3,0 5,0.8 8.7,3 10,5.2 8.7,6 5,5.2 1.3,3 0"}},
        {u'1', {4, "1 2,3.5 0,3.5 10"}},
        {u'2', {6, "~0.3 2.5,1.5 0.4,3.1 0,4.9 0.6,5.8 2.5,5.2 4.5,3.2 6.6,0 10|0 10,6 10"}},
        {u'3',
         {6, "~0.3 1.3,2 0.1,3.4 0,5.2 0.8,5.6 2.5,4.5 4.3,2.5 4.8|~2.5 4.8,4.8 5.4,6 7.3,5.3 "
             "9.3,3.3 10,1.3 9.8,0 8.7"}},
        {u'4', {6.4, "4.6 10,4.6 0,0 7,6.4 7"}},
        {u'5',
         {6.2,
          "5.8 0,0.8 0,0.4 4.6|~0.4 4.6,2.5 3.8,4.5 4.1,5.9 5.6,6.1 7.6,5 9.4,3 10,1.2 9.7,0 8.6"}},
        {u'6',
         {6.1, "~5.5 0.8,3.8 0,1.8 0.6,0.4 3,0 6,0.6 8.8,2.8 10,4.9 9.5,5.9 7.6,5.3 5.4,3.2 "
               "4.6,1.2 5.3,0.2 6.8"}},
        {u'7', {6.2, "0 0,6.2 0,2 10"}},
        {u'8',
         {6, "~3 4.8,1.2 4,0.7 2.2,1.6 0.5,3 0,4.4 0.5,5.3 2.2,4.8 4,3 4.8,1 5.7,0.2 7.7,1.2 9.5,3 "
             "10,4.8 9.5,5.8 7.7,5 5.7,3 4.8"}},
        {u'9',
         {6.1, "~5.8 4.3,4.8 5.2,2.8 5.4,0.8 4.6,0.1 2.7,0.9 0.7,3 0,5 0.6,6 3,5.8 6,4.8 9,2.8 "
               "10,0.6 9.2"}},
        {u'-', {3.6, "0 6,3.6 6"}},
        {u'_', {6, "0 10.4,6 10.4"}},
        {u'.', {0, "0 9.8,0 10"}},
        {u',', {0.8, "0.8 9.6,0 11.6"}},
        {u'\'', {0, "0 0,0 2.6"}},
        {u':', {0, "0 3.8,0 4|0 9.8,0 10"}},
        {u'/', {5, "5 0,0 10"}},
        {u'(', {2.4, "~2.4 -0.6,0.6 2.4,0 5,0.6 7.6,2.4 10.6"}},
        {u')', {2.4, "~0 -0.6,1.8 2.4,2.4 5,1.8 7.6,0 10.6"}},
        {u'?',
         {5.4, "~0.2 2.2,1.3 0.4,3 0,4.7 0.6,5.4 2.2,4.9 3.9,2.8 5.4,2.7 7.2|2.7 9.8,2.7 10"}},
        {u'+', {5.6, "2.8 3.6,2.8 9.2|0 6.4,5.6 6.4"}},
        {u' ', {3.8, ""}},
    };
    return table;
}

// A point is two numbers separated by spaces. "0 10,3.5 0" gives (0,10) and (3.5,0). Empty pieces
// are skipped; a piece with more or fewer than two numbers stops the tool.
std::vector<QPointF> parsePoints(const QString& stroke) {
    std::vector<QPointF> points;
    for (const QString& pair : stroke.split(u',', Qt::SkipEmptyParts)) {
        const QStringList xy = pair.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (xy.size() != 2)
            fail(QStringLiteral("bad glyph point '%1'").arg(pair));
        points.emplace_back(xy[0].toDouble(), xy[1].toDouble());
    }
    return points;
}

// Catmull-Rom through the points, as cubic segments.
void addSmooth(QPainterPath& path, const std::vector<QPointF>& pts, bool closed) {
    // When closed, the last point repeats the first, so the ring has n-1 distinct points and
    // indices wrap modulo n-1. For 'O', n=9: at(-1) is pts[7] and at(9) is pts[1]. When open,
    // indices clamp, so each end uses its own point as its outside neighbour.
    const int n = int(pts.size());
    auto at = [&](int i) {
        if (closed)
            return pts[size_t(((i % (n - 1)) + (n - 1)) % (n - 1))];
        return pts[size_t(std::clamp(i, 0, n - 1))];
    };
    // One cubic per pair of neighbouring points, n-1 in all. The control points p1+(p2-p0)/6 and
    // p2-(p3-p1)/6 are the uniform Catmull-Rom tangents written in Bezier form.
    path.moveTo(pts[0]);
    for (int i = 0; i + 1 < n; ++i) {
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
}

} // namespace

static void forEachGlyph(const QString& text, const Lettering& style,
                         const std::function<void(const StrokeGlyph&, double x)>& visit,
                         double* widthOut) {
    const double unit = style.capHeight / 10.0;
    // The gap is in pixels and includes the pen weight, so neighbouring strokes keep their spacing
    // as lines get thicker. With the defaults (cap 10, weight 1.4, tracking 0.25) it is
    // 2.5+1.4=3.9.
    const double gap = style.tracking * style.capHeight + style.weight;
    double x = 0;
    bool first = true;
    for (QChar c : text.toUpper()) {
        auto it = glyphs().constFind(c);
        if (it == glyphs().constEnd())
            fail(QStringLiteral("lettering has no '%1'").arg(c));
        // The gap goes only between glyphs, never after the last one. With the defaults, "AB" is
        // 7+3.9+6.6=17.5 pixels wide, measured on centre lines; half the pen width sticks out past
        // each end.
        if (!first)
            x += gap;
        first = false;
        visit(it.value(), x);
        x += it.value().advance * unit;
    }
    // Callers that only draw pass null here.
    if (widthOut)
        *widthOut = x;
}

QPainterPath letterPath(const QString& text, const Lettering& style) {
    const double unit = style.capHeight / 10.0;
    QPainterPath path;
    forEachGlyph(
        text, style,
        [&](const StrokeGlyph& g, double x0) {
            // The stroke is taken by value because a leading '~' is removed from it. Empty strokes
            // are skipped, so ' ' adds width but draws nothing.
            for (QString stroke : QString::fromLatin1(g.strokes).split(u'|', Qt::SkipEmptyParts)) {
                const bool smooth = stroke.startsWith(u'~');
                if (smooth)
                    stroke.remove(0, 1);
                std::vector<QPointF> pts = parsePoints(stroke);
                // Moves the baseline to y=0, so capitals rise to -capHeight. The slant shifts x by
                // the height above the baseline and leaves the baseline itself in place. Example
                // with cap 10, slant 0.2 and x0=0: 'A''s apex (3.5,0) becomes (5.5,-10).
                for (QPointF& p : pts)
                    p = QPointF(x0 + p.x() * unit + (10 - p.y()) * unit * style.slant,
                                (p.y() - 10) * unit);
                // A smooth stroke of only two points is drawn as a straight line. It is closed
                // when its first and last points are equal.
                if (smooth && pts.size() > 2) {
                    addSmooth(path, pts, pts.front() == pts.back());
                } else {
                    path.moveTo(pts[0]);
                    for (size_t i = 1; i < pts.size(); ++i)
                        path.lineTo(pts[i]);
                }
            }
        },
        nullptr);
    return path;
}

double letterWidth(const QString& text, const Lettering& style) {
    double width = 0;
    forEachGlyph(
        text, style, [](const StrokeGlyph&, double) {}, &width);
    return width;
}

void drawLettering(QPainter& p, const QString& text, QPointF at, const Lettering& style,
                   const QColor& ink, const QColor& halo, double haloWidth, Align align) {
    // Centre alignment subtracts half the centre-line width, Right subtracts all of it, and Left
    // leaves x as given.
    const double width = letterWidth(text, style);
    double x = at.x();
    if (align == Align::Centre)
        x -= width / 2;
    else if (align == Align::Right)
        x -= width;
    const QPainterPath path = letterPath(text, style).translated(x, at.y());
    // Saving and restoring the painter leaves the caller's pen and brush unchanged. NoBrush keeps
    // the open centre-line paths from being filled.
    p.save();
    p.setBrush(Qt::NoBrush);
    // The halo is drawn first so the ink covers it, and it extends haloWidth beyond the ink on
    // each side. It is skipped when its width is zero or its colour is fully transparent.
    if (haloWidth > 0 && halo.alpha() > 0) {
        p.setPen(
            QPen(halo, style.weight + 2 * haloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    p.setPen(QPen(ink, style.weight, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();
}

} // namespace assetgen
