/*
 * Serves a list of RosterRow values to the roster grid: name and slot text, class icons, name-cell
 * backgrounds and per-cell text colours all come out of data(). Every mutator checks the row with
 * hasRow and skips writes that change nothing. It then tells views with the matching begin/end
 * pair, or with a dataChanged over only the cells it touched, so views never index past m_rows.
 * Colours are kept as 0x00BBGGRR values and pass through bgr on their way out. records() turns the
 * rows into wire records.
 */
#include "roster/roster_model.h"

#include "common/classes.h"
#include "common/units.h"

#include <QPixmap>

namespace kelvarn {

namespace {
// The icon of a class, or a null pixmap when the picture is missing; the
// pixmap loader keeps its own cache, so repeated look-ups are cheap.
QPixmap classPixmap(const QString& code) {
    // An unknown code gives a null pointer and so an empty pixmap, which data() treats as no icon.
    const SoldierClass* c = findClass(code);
    if (c == nullptr)
        return {};
    return QPixmap(classIconPath(*c));
}
} // namespace

RosterModel::RosterModel(QObject* parent) : QAbstractTableModel(parent) {}

int RosterModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has rows, so any valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RosterModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant RosterModel::data(const QModelIndex& index, int role) const {
    // Indexes past the end give an empty QVariant instead of reading outside m_rows.
    if (!index.isValid() || !hasRow(index.row()))
        return {};
    const RosterRow& r = m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == kNameColumn)
            return r.name;
        if (column == kSlotColumn)
            return r.slot;
        // The class column shows only an icon, so it gets no text.
        return QString();
    case Qt::DecorationRole:
        if (column == kClassColumn && !r.classCode.isEmpty()) {
            const QPixmap p = classPixmap(r.classCode);
            // A missing picture loads as a null pixmap; returning nothing leaves the cell blank.
            if (!p.isNull())
                return p;
        }
        return {};
    case Qt::BackgroundRole:
        // A colour of 0 means none was chosen, so the view keeps its own background.
        if (column == kNameColumn && r.color != 0)
            return bgr(r.color);
        return {};
    case Qt::ForegroundRole:
        // A cell's own colour wins and 0 falls back to the grid's: with textColors {0, 0x00FFFFFF,
        // 0}, the name cell is white and the other two use m_gridTextColor.
        return bgr(r.textColors[column] != 0 ? r.textColors[column] : m_gridTextColor);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case ClassCodeRole:
        // Every column of a row answers with the same code, kNoClass when the row has none.
        return classCode(index.row());
    case ColorRole:
        // A row's colour sits on its name cell; the other cells have none.
        return column == kNameColumn ? r.color : 0u;
    default:
        return {};
    }
}

Qt::ItemFlags RosterModel::flags(const QModelIndex& index) const {
    // No ItemIsEditable flag, so the view cannot edit cells; changes go through the setters.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void RosterModel::appendRow(const RosterRow& row) {
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.append(row);
    endInsertRows();
}

void RosterModel::removeRowAt(int row) {
    if (!hasRow(row))
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

bool RosterModel::moveRowTo(int from, int to) {
    if (!hasRow(from) || !hasRow(to))
        return false;
    if (from == to)
        return true;
    // The model API names the row the moved one will stand before.
    const int destination = to > from ? to + 1 : to;
    // Example: moving 1 to 3 passes destination 4 and QList::move(1, 3) leaves the row at index 3;
    // moving 3 to 1 passes 1 unchanged. If beginMoveRows refuses the move, nothing changes.
    if (!beginMoveRows({}, from, from, {}, destination))
        return false;
    m_rows.move(from, to);
    endMoveRows();
    return true;
}

void RosterModel::clearRows() {
    replaceRows({});
}

void RosterModel::replaceRows(const QList<RosterRow>& rows) {
    // A reset makes views drop every index and selection they hold, since the whole list may
    // differ.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QString RosterModel::classCode(int row) const {
    // An out-of-range row and a row without a class both report kNoClass.
    if (!hasRow(row) || m_rows[row].classCode.isEmpty())
        return QLatin1String(kNoClass);
    return m_rows[row].classCode;
}

bool RosterModel::setClassCode(int row, const QString& code) {
    if (!hasRow(row))
        return false;
    QString stored;
    // Both ways of clearing are stored as empty, which classCode() maps back to kNoClass.
    if (code.isEmpty() || code == QLatin1String(kNoClass))
        stored.clear();
    else if (findClass(code) != nullptr)
        stored = code;
    else
        return false;
    // An accepted code equal to the stored one still returns true, but emits nothing.
    if (m_rows[row].classCode != stored) {
        m_rows[row].classCode = stored;
        changedRow(row, kClassColumn, kClassColumn);
    }
    return true;
}

void RosterModel::setColor(int row, std::uint32_t color) {
    if (!hasRow(row) || m_rows[row].color == color)
        return;
    m_rows[row].color = color;
    changedRow(row, kNameColumn, kNameColumn);
}

void RosterModel::setName(int row, const QString& name) {
    if (!hasRow(row) || m_rows[row].name == name)
        return;
    m_rows[row].name = name;
    changedRow(row, kNameColumn, kNameColumn);
}

void RosterModel::setTextColor(int row, int column, std::uint32_t color) {
    // The column is checked because it indexes the three-entry textColors array.
    if (!hasRow(row) || column < 0 || column >= kColumnCount ||
        m_rows[row].textColors[column] == color)
        return;
    m_rows[row].textColors[column] = color;
    changedRow(row, column, column);
}

void RosterModel::setGridTextColor(std::uint32_t color) {
    if (m_gridTextColor == color)
        return;
    m_gridTextColor = color;
    // With no rows there is no valid index to name, so no signal goes out; the roles list limits
    // views to refreshing text colour.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, kColumnCount - 1),
                         {Qt::ForegroundRole});
}

void RosterModel::resetTextColors() {
    // Only name cells are reset; class and slot cells keep their own text colours.
    for (int i = 0; i < m_rows.size(); ++i)
        setTextColor(i, kNameColumn, 0);
}

std::vector<wire::RosterRecord> RosterModel::records() const {
    std::vector<wire::RosterRecord> out;
    out.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        const RosterRow& r = m_rows[i];
        // classCode(i) rather than r.classCode, so a row without a class travels as kNoClass.
        out.push_back({classCode(i), r.name, r.slot, r.color});
    }
    return out;
}

void RosterModel::changedRow(int row, int firstColumn, int lastColumn) {
    // With no roles given, views refresh every role of the range.
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

} // namespace kelvarn
