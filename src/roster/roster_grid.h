#pragma once

#include <QString>
#include <QTableView>
#include <cstdint>
#include <optional>

class QMimeData;

namespace kelvarn {

class Roster;

// Which way the current row moves while it is dragged with the left button:
// -1 up, +1 down, 0 not at all. All values in pixels of the grid's viewport;
// the pointer acts only inside the grid and over a row, and the current row
// follows it one place per pointer move.
int reorderStep(int y, int currentTop, int rowHeight, int areaHeight, int rowsBottom,
                bool currentIsLast);

// The class code a drop carries, if it is a class icon dragged from this
// program's palette; nullopt for anything else (a file, text, another
// program's drag, an unknown code).
std::optional<QString> classCodeOfDrop(const QMimeData* data, bool startedInThisProgram);

// `grdUsers`: the roster grid. Three columns (class icon, name, slot), 20-pixel
// rows, no headers, the slot column out of view. It shows the Roster's model
// and hands the user's actions to the Roster.
class RosterGrid final : public QTableView {
    Q_OBJECT
  public:
    static constexpr int kRowHeightTwips = 300;
    static constexpr int kClassColumnTwips = 300;
    static constexpr int kNameColumnTwips = 2000;
    static constexpr int kWidthTwips = 2340;
    static constexpr int kHeightTwips = 5490;
    static constexpr std::uint32_t kGridLineColor = 0x00515151;
    static constexpr std::uint32_t kCurrentRowColor = 0x00A0A3A5;

    explicit RosterGrid(Roster& roster, QWidget* parent = nullptr);

    QSize sizeHint() const override;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void followPointer(int y);

    Roster& m_roster;
};

} // namespace kelvarn
