#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

class QLabel;
class QMimeData;

namespace kelvarn {

// Starts the drags of the class palette: each icon label handed to addIcon()
// starts a drag with its class code when it is moved with the left button
// held. The drag carries kClassMimeType with the code as its data and shows
// the icon; board and roster accept only that, and only from a drag that
// started inside the program.
class ClassPalette : public QObject {
    Q_OBJECT
  public:
    explicit ClassPalette(QObject* parent = nullptr) : QObject(parent) {}

    // Watches the label; gives it the class's tooltip, and its icon when the
    // label shows none yet (a missing icon leaves it empty).
    void addIcon(QLabel* icon, const QString& code);

    // The drag data for a class code.
    static QMimeData* mimeData(const QString& code);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void startDrag(QLabel* icon, const QString& code);

    QPoint m_pressAt;
};

// The class code that a drop carries, or an empty text when the drop is not a
// class icon of this program: another format, a drag from outside the program
// (no source object), or a code that is no class.
QString classCodeOfDrop(const QMimeData* data, const QObject* source);

// The compiled-in icon of a class (null when missing or unknown).
QPixmap classIconPixmap(const QString& code);

} // namespace kelvarn
