#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QString>

class QPainter;

// A small stroked lettering face for map labels and titles, in the manner of
// a draughtsman's lettering guide. It is part of the tool so that the maps do
// not depend on which fonts a machine happens to have installed.
namespace assetgen {

struct Lettering {
    double capHeight = 10;  // pixels from the top of a capital to the baseline
    double weight = 1.4;    // pen width in pixels
    double tracking = 0.25; // extra space between letters, in cap heights
    double slant = 0;       // 0.2 leans the letters like an italic
};

// The centre lines of the text: origin at the left end of the baseline.
QPainterPath letterPath(const QString& text, const Lettering& style);
double letterWidth(const QString& text, const Lettering& style);

enum class Align { Left, Centre, Right };

// Draws text with a halo (a wider stroke underneath) so that it stays legible
// over any ground. `at` is the baseline point named by align.
void drawLettering(QPainter& p, const QString& text, QPointF at, const Lettering& style,
                   const QColor& ink, const QColor& halo, double haloWidth,
                   Align align = Align::Left);

} // namespace assetgen
