#pragma once

#include "roster/text_colors.h"
#include "wire/messages.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace kelvarn {

// One roster row. The class is kept as its code so that a row knows its class
// even when the icon picture cannot be loaded.
struct RosterRow {
    QString classCode;       // one of the ten codes, or empty for none
    QString name;            // the name cell
    QString slot;            // the slot cell: a peer's control slot, else empty
    std::uint32_t color = 0; // the name cell's background, 0x00BBGGRR; 0 = none chosen
    // Each cell's own text colour (class, name, slot); 0 = the grid's.
    std::array<std::uint32_t, 3> textColors{};
};

// The roster grid's contents: three columns (class icon, name, slot), one row
// per participant or bot. Knows nothing of sessions; the Roster drives it.
class RosterModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kClassColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kSlotColumn = 2;
    static constexpr int kColumnCount = 3;

    static constexpr std::uint32_t kBackground = 0x00636669;
    static constexpr std::uint32_t kInitialTextColor = kTextOrange;

    enum Role {
        ClassCodeRole = Qt::UserRole + 1, // the class code, "NA" when none
        ColorRole,                        // the row colour as 0x00BBGGRR
    };

    explicit RosterModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QList<RosterRow>& rows() const { return m_rows; }
    bool hasRow(int row) const { return row >= 0 && row < m_rows.size(); }

    void appendRow(const RosterRow& row);
    void removeRowAt(int row);
    // Moves one row to another place; false when either index is out of range.
    bool moveRowTo(int from, int to);
    // Clears every cell and leaves no rows.
    void clearRows();
    void replaceRows(const QList<RosterRow>& rows);

    // The code of the class shown in the row's class cell, "NA" when none.
    QString classCode(int row) const;
    // "NA" or empty clears the class; one of the ten codes sets it; any other
    // code changes nothing. Returns whether the code was understood.
    bool setClassCode(int row, const QString& code);
    void setColor(int row, std::uint32_t color);
    void setName(int row, const QString& name);
    void setTextColor(int row, int column, std::uint32_t color);

    // The text colour of the whole list, orange at start.
    std::uint32_t gridTextColor() const { return m_gridTextColor; }
    void setGridTextColor(std::uint32_t color);
    // Every name cell back to the grid's text colour.
    void resetTextColors();

    // The rows as they travel in a U packet.
    std::vector<wire::RosterRecord> records() const;

  private:
    void changedRow(int row, int firstColumn, int lastColumn);

    QList<RosterRow> m_rows;
    std::uint32_t m_gridTextColor = kInitialTextColor;
};

} // namespace kelvarn
