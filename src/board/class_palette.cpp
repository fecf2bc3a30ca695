/*
 * Lets the user drag soldier-class icons from palette labels onto the board. addIcon tags each
 * label with its class code as a dynamic property and filters that label's mouse events. A
 * left-button move beyond the platform's drag distance starts a QDrag whose MIME data carries the
 * code as Latin-1. classCodeOfDrop reads the code back on the receiving side and accepts only
 * known classes. A single m_pressAt field holds the press position for all icons.
 */
#include "board/class_palette.h"

#include "common/classes.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>

namespace kelvarn {

namespace {
constexpr const char* kCodeProperty = "kelvarnClassCode";
} // namespace

QMimeData* ClassPalette::mimeData(const QString& code) {
    // QDrag::setMimeData in startDrag hands ownership of this object to the drag.
    auto* data = new QMimeData;
    data->setData(QLatin1String(kClassMimeType), code.toLatin1());
    return data;
}

QString classCodeOfDrop(const QMimeData* data, const QObject* source) {
    // A null source means the drag came from another application, so only drags started in this
    // one count. Data without the class format, or with an unknown code, gives an empty string.
    if (!data || !source || !data->hasFormat(QLatin1String(kClassMimeType)))
        return {};
    const QString code = QString::fromLatin1(data->data(QLatin1String(kClassMimeType)));
    return findClass(code) ? code : QString();
}

QPixmap classIconPixmap(const QString& code) {
    const SoldierClass* cls = findClass(code);
    return cls ? QPixmap(classIconPath(*cls)) : QPixmap();
}

void ClassPalette::addIcon(QLabel* icon, const QString& code) {
    const SoldierClass* cls = findClass(code);
    if (!icon || !cls)
        return;
    icon->setProperty(kCodeProperty, code);
    icon->setToolTip(QString::fromLatin1(cls->tooltip));
    // A pixmap the label already has is kept, and only an empty label gets the class's resource
    // icon.
    if (icon->pixmap().isNull())
        icon->setPixmap(classIconPixmap(code));
    icon->installEventFilter(this);
}

bool ClassPalette::eventFilter(QObject* watched, QEvent* event) {
    auto* icon = qobject_cast<QLabel*>(watched);
    if (!icon)
        return QObject::eventFilter(watched, event);
    const QString code = icon->property(kCodeProperty).toString();
    if (code.isEmpty())
        return QObject::eventFilter(watched, event);

    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only a left press sets the start point, which the drag distance below is measured from.
        if (e->button() == Qt::LeftButton)
            m_pressAt = e->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Only the left button drags; a little jitter of a click does not.
        if ((e->buttons() & Qt::LeftButton) &&
            (e->position().toPoint() - m_pressAt).manhattanLength() >=
                QApplication::startDragDistance()) {
            startDrag(icon, code);
            // Returning true keeps the label from handling the move that started the drag.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ClassPalette::startDrag(QLabel* icon, const QString& code) {
    auto* drag = new QDrag(icon);
    drag->setMimeData(mimeData(code));
    const QPixmap pixmap = icon->pixmap();
    if (!pixmap.isNull()) {
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    }
    // exec runs its own event loop and returns only when the drag has ended, whether or not it was
    // dropped.
    drag->exec(Qt::CopyAction);
}

} // namespace kelvarn
