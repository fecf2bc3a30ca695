#pragma once

// The small building blocks of the skinned windows: picture buttons with a
// pressed look, filled shapes, rules, and skin pictures.

#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <cstdint>

namespace kelvarn {

// A picture used as a button. While a mouse button is held on it, it sits at
// its pressed position; the release brings it back, and only a release over
// the button counts as a click. Any mouse button presses it.
class PictureButton : public QLabel {
    Q_OBJECT
  public:
    // Resting position and pressed offset in pixels (one pixel right and down
    // for every button but the info button, which moves the other way).
    PictureButton(QWidget* parent, const QString& resource, const QString& fallbackCaption,
                  QSize size);

    void setResting(QPoint p);
    QPoint resting() const { return m_resting; }
    void setPressedOffset(QPoint offset) { m_pressedOffset = offset; }
    void setPicture(const QString& resource);

  signals:
    // A press and release on the button with this mouse button.
    void clicked(Qt::MouseButton button);
    void pressed(Qt::MouseButton button);
    // The release of a press on the button, wherever the pointer is then.
    void released(Qt::MouseButton button);

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QString m_caption;
    QPoint m_resting;
    QPoint m_pressedOffset{1, 1};
    bool m_down = false;
};

// A filled rectangle with a thin dark outline, optionally with rounded corners.
class ShapeWidget : public QWidget {
  public:
    ShapeWidget(QWidget* parent, std::uint32_t fill, bool rounded);
    // An outline only (transparent inside), in the given colour.
    static ShapeWidget* outline(QWidget* parent, std::uint32_t colour);
    void setOutline(std::uint32_t colour);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::uint32_t m_fill;
    std::uint32_t m_outline = 0x00303030;
    bool m_rounded;
    bool m_filled = true;
};

// A one-pixel horizontal or vertical rule between two points (in twips).
class RuleWidget : public QWidget {
  public:
    RuleWidget(QWidget* parent, int x1, int y1, int x2, int y2, std::uint32_t colour = 0x00303030);
    void setEnds(int x1, int y1, int x2, int y2);
};

// A list whose entry is chosen only from its drop-down. A plain combo box
// also takes the mouse wheel, the arrow keys and typed letters while closed,
// and an editable one Enter and completion, each as a choice: a notch of the
// wheel on the way across the window would then wipe every board or start a
// lookup. Here those change nothing, and `picked` comes only from an entry
// chosen in the open drop-down, by mouse or keyboard. The owner keeps the
// text showing what holds.
class DropDownList : public QComboBox {
    Q_OBJECT
  public:
    explicit DropDownList(QWidget* parent);
    void showPopup() override;
    void hidePopup() override;

  signals:
    void picked(const QString& text);

  protected:
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    bool m_open = false; // the drop-down is open, or closing on a choice
};

// A skin piece: a picture, stretched to the label's size.
QLabel* skinPicture(QWidget* parent, const QString& resource);

// Background and text colours of a control (0x00BBGGRR), painted by itself.
void setColours(QWidget* w, std::uint32_t background, std::uint32_t text);

// The look of the program's text: Verdana where installed, else a close face.
QFont verdana(double pointSize, bool bold = false);
QFont smallFonts(double pointSize);

// A picture from the resources, or a neutral grey stand-in with a caption when
// it is missing.
QPixmap loadPicture(const QString& resource, QSize size, const QString& caption = {});

} // namespace kelvarn
