/*
 * A table view over the Roster's model that shares the Roster's selection model, so the view's
 * current cell is the one the Roster's actions read. A delegate paints flat cells in the roster's
 * colours and frames the current row. A left press picks the current cell, and dragging with the
 * left button held moves that row one place per mouse move through reorderStep. A right release
 * clears a class or picks a colour through Roster::cellMouseUp. A double-click sends the cell's
 * colour to the tool, and a class icon dragged from this program and dropped on a row sets that
 * row's class.
 */
#include "roster/roster_grid.h"

#include "common/classes.h"
#include "common/units.h"
#include "roster/roster.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kelvarn {

// Returns -1, +1 or 0 for one step of a drag. It returns 0 outside the viewport or below the last
// row. For example, with 20-pixel rows and the current row's top at 40, y=30 gives -1, y=65 gives
// +1 (0 if the row is last), and y=50 gives 0. The next move measures from the row's new top.
int reorderStep(int y, int currentTop, int rowHeight, int areaHeight, int rowsBottom,
                bool currentIsLast) {
    if (y <= 0 || y >= areaHeight || y >= rowsBottom)
        return 0;
    if (y < currentTop)
        return -1;
    if (y > currentTop + rowHeight && !currentIsLast)
        return 1;
    return 0;
}

// Refuses a missing payload, a drag from outside this program, another format, or a Latin-1 code
// that findClass does not know. All three drag handlers call this, so they agree on what may be
// dropped.
std::optional<QString> classCodeOfDrop(const QMimeData* data, bool startedInThisProgram) {
    if (data == nullptr || !startedInThisProgram || !data->hasFormat(kClassMimeType))
        return std::nullopt;
    const QString code = QString::fromLatin1(data->data(kClassMimeType));
    if (findClass(code) == nullptr)
        return std::nullopt;
    return code;
}

namespace {

// Paints the cells flat, in the roster's own colours: a row's colour behind
// its name, the class icon centred, and a light frame around the current row
// (the style's selection look would hide the row colours).
class RosterDelegate final : public QStyledItemDelegate {
  public:
    static constexpr int kTextPadding = 3;
    static constexpr int kIconSize = 20;
    static constexpr qreal kCodeFontPoints = 6.0;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The order is background, then the icon or text, then the current-row frame. save and restore
    // keep the font and pen set here from reaching the next cell.
    void paint(QPainter* p, const QStyleOptionViewItem& opt,
               const QModelIndex& index) const override {
        p->save();
        const QRect r = opt.rect;
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid())
            p->fillRect(r, background.value<QColor>());
        const QColor foreground = index.data(Qt::ForegroundRole).value<QColor>();

        if (index.column() == RosterModel::kClassColumn) {
            const QPixmap icon = index.data(Qt::DecorationRole).value<QPixmap>();
            if (!icon.isNull()) {
                // Only an icon larger than 20 pixels on either side is scaled, keeping its aspect:
                // 32x16 becomes 20x10. Smaller icons are drawn at their own size, centred in the
                // cell.
                const QPixmap shown = icon.width() > kIconSize || icon.height() > kIconSize
                                          ? icon.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation)
                                          : icon;
                const QPoint at(r.x() + (r.width() - shown.width()) / 2,
                                r.y() + (r.height() - shown.height()) / 2);
                p->drawPixmap(at, shown);
            } else {
                // Without its picture a class still shows which one it is.
                const QString code = index.data(RosterModel::ClassCodeRole).toString();
                // A cell holding kNoClass shows nothing. Any other code without a picture is drawn
                // as small bold text.
                if (code != QLatin1String(kNoClass)) {
                    QFont f = opt.font;
                    f.setPointSizeF(kCodeFontPoints);
                    f.setBold(true);
                    p->setFont(f);
                    p->setPen(foreground);
                    p->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, code);
                }
            }
        } else {
            const QRect tr = r.adjusted(kTextPadding, 0, -kTextPadding, 0);
            // Text too wide for the padded cell is cut with a trailing ellipsis instead of
            // wrapping.
            const QString text = opt.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                            Qt::ElideRight, tr.width());
            p->setFont(opt.font);
            p->setPen(foreground);
            p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }

        const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget);
        // Every cell of the current row draws its top and bottom edge. Only the class cell adds a
        // left edge and only the name cell a right edge, so the two visible columns make one
        // rectangle. Shrinking by one pixel keeps the lines inside the cell.
        if (view != nullptr && view->currentIndex().row() == index.row()) {
            p->setPen(bgr(RosterGrid::kCurrentRowColor));
            const QRect f = r.adjusted(0, 0, -1, -1);
            p->drawLine(f.topLeft(), f.topRight());
            p->drawLine(f.bottomLeft(), f.bottomRight());
            if (index.column() == RosterModel::kClassColumn)
                p->drawLine(f.topLeft(), f.bottomLeft());
            if (index.column() == RosterModel::kNameColumn)
                p->drawLine(f.topRight(), f.bottomRight());
        }
        p->restore();
    }
};

} // namespace

RosterGrid::RosterGrid(Roster& roster, QWidget* parent) : QTableView(parent), m_roster(roster) {
    setObjectName(QStringLiteral("grdUsers"));
    setModel(roster.model());
    // The current cell is the Roster's, so that its actions and the view agree.
    setSelectionModel(roster.selectionModel());
    setItemDelegate(new RosterDelegate(this));

    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A minimum of 0 keeps the header from enlarging rows whose twips height is below its default
    // minimum.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(twips(kRowHeightTwips));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setColumnWidth(RosterModel::kClassColumn, twips(kClassColumnTwips));
    setColumnWidth(RosterModel::kNameColumn, twips(kNameColumnTwips));
    // The slot cell is the key by which the host finds a peer's row; nobody
    // needs to see it.
    setColumnHidden(RosterModel::kSlotColumn, true);

    setEditTriggers(NoEditTriggers);
    // Nothing is ever selected; only the current index counts, and the delegate marks it.
    setSelectionMode(NoSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setGridStyle(Qt::SolidLine);

    // Base, Window and AlternateBase all take the roster background, so empty space below the rows
    // matches the cells.
    QPalette pal = palette();
    const QColor background = bgr(RosterModel::kBackground);
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::AlternateBase})
        pal.setColor(role, background);
    pal.setColor(QPalette::Text, bgr(RosterModel::kInitialTextColor));
    pal.setColor(QPalette::Mid, bgr(kGridLineColor));
    setPalette(pal);
    setAutoFillBackground(true);

    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    setFont(f);

    // The viewport takes the drops. The grid starts no drags of its own and shows no drop
    // indicator.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragEnabled(false);

    resize(sizeHint());
}

QSize RosterGrid::sizeHint() const {
    return QSize(twips(kWidthTwips), twips(kHeightTwips));
}

void RosterGrid::mousePressEvent(QMouseEvent* event) {
    // A left press chooses the current cell; the right button acts on release.
    if (event->button() == Qt::LeftButton)
        QTableView::mousePressEvent(event);
    else
        event->accept();
}

// With the left button held, the base class is skipped, so a drag reorders rows rather than
// selecting.
void RosterGrid::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        followPointer(event->position().toPoint().y());
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

// Nothing happens with no rows or no current row. The bottom of the last row bounds the drag, so
// the empty area below it moves nothing.
void RosterGrid::followPointer(int y) {
    const int rows = model()->rowCount();
    const int row = m_roster.currentRow();
    if (rows == 0 || row < 0)
        return;
    const int last = rows - 1;
    const int rowsBottom = rowViewportPosition(last) + rowHeight(last);
    m_roster.moveCurrentRow(reorderStep(y, rowViewportPosition(row), rowHeight(row),
                                        viewport()->height(), rowsBottom, row == last));
}

// A right release over empty space does nothing but is still accepted.
void RosterGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid())
            m_roster.cellMouseUp(at.row(), at.column(), Qt::RightButton);
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

// The base class runs first so that the clicked cell is current before its colour is sent.
void RosterGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
    m_roster.applyCurrentCellColor();
}

void RosterGrid::dragEnterEvent(QDragEnterEvent* event) {
    // A non-null source means the drag began in this application.
    if (classCodeOfDrop(event->mimeData(), event->source() != nullptr)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void RosterGrid::dragMoveEvent(QDragMoveEvent* event) {
    // Accepting only over a row shows the no-drop cursor over empty space.
    const bool overRow = indexAt(event->position().toPoint()).isValid();
    if (overRow && classCodeOfDrop(event->mimeData(), event->source() != nullptr)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void RosterGrid::dropEvent(QDropEvent* event) {
    const auto code = classCodeOfDrop(event->mimeData(), event->source() != nullptr);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!code || !at.isValid()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_roster.dropClass(at.row(), *code);
}

// The base class repaints only the two cells involved, but the frame spans the whole row, so the
// whole viewport is redrawn.
void RosterGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The frame marks the whole row, not only the current cell.
    viewport()->update();
}

} // namespace kelvarn
