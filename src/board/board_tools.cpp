/*
 * Handles tool choice, tool colours, marker stamps and soldier-class icons. Each is drawn on this
 * board and then sent to every peer, and the render methods draw what a peer sent. A left release
 * on a tool button selects that tool, and a right release opens the colour prompt. A marker is
 * stamped by ANDing its mask into the board and ORing its picture over it, both centred on the
 * point. On the wire a marker is named by its tool's indicatorLeft number, which renderMarker maps
 * back to a tool. A class icon is first painted into m_varClass over the staging background and
 * then copied onto the board, so renderClass can stamp the last staged icon again.
 */
#include "board/board.h"

#include "board/markers.h"
#include "common/classes.h"
#include "common/prompts.h"
#include "common/units.h"
#include "session/link.h"
#include "wire/messages.h"

#include <QPainter>

namespace kelvarn {

namespace {
// The eraser button is white; that is the colour it reports.
constexpr std::uint32_t kEraserColour = 0x00FFFFFF;
} // namespace

// ---------------------------------------------------------------- tools

void Board::playClick() {
    // m_click may be empty, and then no click sound plays.
    if (m_click)
        m_click();
}

void Board::selectTool(Tool tool) {
    playClick();
    m_tool = tool;
    emit toolSelected(tool, indicatorLeft(tool));
}

void Board::toolReleased(Tool tool, Qt::MouseButton button) {
    if (button == Qt::LeftButton)
        selectTool(tool);
    else if (button == Qt::RightButton && tool != Tool::Eraser)
        chooseColour(tool);
}

void Board::chooseColour(Tool tool) {
    // Without a prompts object no colour can be chosen, and the eraser always reports its fixed
    // white.
    if (!m_prompts || tool == Tool::Eraser)
        return;
    const auto chosen = m_prompts->chooseColor();
    // An empty result leaves the tool's colour as it was.
    if (chosen)
        setToolColour(tool, *chosen);
}

void Board::setToolColour(Tool tool, std::uint32_t colour) {
    switch (tool) {
    case Tool::Eraser:
        return;
    case Tool::Pen:
        m_penColour = colour;
        break;
    case Tool::Attack:
    case Tool::Defend: {
        Marker& m = marker(tool);
        // A marker keeps the colour TintPicture returns, so toolColour and the toolColourChanged
        // signal report that value, not the requested one.
        m.colour = TintPicture(m.picture, colour);
        break;
    }
    }
    emit toolColourChanged(tool, toolColour(tool));
}

std::uint32_t Board::toolColour(Tool tool) const {
    switch (tool) {
    case Tool::Pen:
        return m_penColour;
    case Tool::Attack:
    case Tool::Defend:
        return marker(tool).colour;
    case Tool::Eraser:
        return kEraserColour;
    }
    return m_penColour;
}

QImage Board::toolPicture(Tool tool) const {
    return isMarkerTool(tool) ? marker(tool).picture : QImage();
}

void Board::setMarkerPictures(Tool tool, const QImage& picture, const QImage& mask) {
    if (!isMarkerTool(tool))
        return;
    Marker& m = marker(tool);
    if (!picture.isNull()) {
        m.picture = toCanvasFormat(picture);
        // transfer starts as a copy of the new picture. renderMarker stamps that copy for peers'
        // markers, never m.picture itself.
        m.transfer = m.picture;
        // The current marker colour is applied again to the new picture, so replacing pictures
        // keeps the tool's colour.
        m.colour = TintPicture(m.picture, m.colour);
        emit toolColourChanged(tool, m.colour);
    }
    if (!mask.isNull())
        m.mask = toCanvasFormat(mask);
}

// ---------------------------------------------------------------- markers

void Board::StampMarker(const QImage& picture, const QImage& mask, QPoint centre) {
    // Mask and picture are each centred on the point, so images of different sizes still share a
    // centre. For example, a 32 x 32 mask at (100, 50) starts at (84, 34).
    const QPoint maskAt = centre - QPoint(mask.width() / 2, mask.height() / 2);
    const QPoint pictureAt = centre - QPoint(picture.width() / 2, picture.height() / 2);
    QRect r = m_map.andFrom(mask, maskAt);
    // One repaint covers the union of both changed rectangles.
    r |= m_map.orFrom(picture, pictureAt);
    showChange(r);
}

void Board::placeMarker(QPoint p) {
    if (!isMarkerTool(m_tool))
        return;
    const Tool tool = m_tool;
    const Marker& m = marker(tool);
    StampMarker(m.picture, m.mask, p);
    // The kind is sent as the text of the tool's indicatorLeft number, which renderMarker on every
    // other board compares against the same two numbers.
    m_link.sendItemToEveryone(
        wire::Marker{m.colour, QString::number(indicatorLeft(tool)), p.x(), p.y()});
}

void Board::renderMarker(const QString& kind, std::uint32_t colour, QPoint p) {
    Tool tool;
    if (kind == QString::number(indicatorLeft(Tool::Attack)))
        tool = Tool::Attack;
    else if (kind == QString::number(indicatorLeft(Tool::Defend)))
        tool = Tool::Defend;
    else
        return; // an unknown marker draws nothing
    Marker& m = marker(tool);
    // The peer's colour goes into the transfer copy, and the mask is the local one.
    TintPicture(m.transfer, colour);
    StampMarker(m.transfer, m.mask, p);
}

// ---------------------------------------------------------------- class icons

void Board::setClassIcon(const QString& code, const QImage& icon) {
    if (findClass(code))
        m_classIcons.insert(code, icon);
}

QImage Board::classIcon(const QString& code) {
    const auto it = m_classIcons.constFind(code);
    if (it != m_classIcons.constEnd())
        return *it;
    const SoldierClass* cls = findClass(code);
    const QImage icon = cls ? QImage(classIconPath(*cls)) : QImage();
    // A missing icon is cached as a null image too. A later call then returns it without a class
    // lookup or another load, and setClassIcon can still replace it for a known code.
    m_classIcons.insert(code, icon); // null when the resource is missing
    return icon;
}

void Board::stageClass(const QImage& icon) {
    // The staging image is cleared to the staging background first, so a smaller icon, or a null
    // one, leaves nothing of the previous icon behind.
    m_varClass.fill(bgrToRgb(m_stagingBackground));
    if (icon.isNull())
        return;
    QPainter painter(&m_varClass);
    painter.drawImage(QPoint(0, 0), icon);
}

void Board::stampStaged(QPoint centre) {
    const QPoint topLeft = centre - QPoint(kClassIconSize / 2, kClassIconSize / 2);
    // The whole kClassIconSize square is copied, centred on the point. Parts past the board edge
    // are clipped away by copyFrom.
    showChange(m_map.copyFrom(m_varClass, QRect(0, 0, kClassIconSize, kClassIconSize), topLeft));
}

bool Board::dropClass(const QString& code, QPoint p) {
    if (!findClass(code))
        return false;
    // m_dragClass holds the code of the last class dropped on this board.
    m_dragClass = code;
    stageClass(classIcon(code));
    stampStaged(p);
    // The drop is sent only after the local stamp, so a refused code (returned false above) never
    // reaches peers.
    m_link.sendItemToEveryone(wire::ClassIcon{code, p.x(), p.y()});
    return true;
}

void Board::renderClass(const QString& code, QPoint p) {
    if (code == QLatin1String(kNoClass))
        stageClass(QImage());
    else if (findClass(code))
        stageClass(classIcon(code));
    // Any other code stamps whatever was staged last.
    stampStaged(p);
}

} // namespace kelvarn
