#pragma once

#include <QColor>
#include <QImage>

namespace assetgen {

// The flat grey button face shared by every picture button.
QImage greyButton(int width, int height);
// A white letter i on a round disc.
QImage letterICircle(int width, int height, QColor disc, QColor ring);

} // namespace assetgen
