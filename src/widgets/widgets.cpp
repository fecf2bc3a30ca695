/*
 * Implements the skinned windows' building blocks. setColours, verdana and smallFonts set palettes
 * and fonts, and loadPicture draws a grey captioned picture when a resource fails to load, which
 * PictureButton and skinPicture rely on. PictureButton shifts by its pressed offset while held;
 * ShapeWidget and RuleWidget are passive decorations that let the mouse through. DropDownList
 * reports a choice only while m_open holds, which showPopup sets and a queued call after hidePopup
 * clears.
 */
#include "widgets/widgets.h"

#include "common/units.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace kelvarn {

// Background goes on the Base, Window and Button roles and text on their three text roles, so edit
// fields, plain widgets and buttons all follow; autofill makes the widget paint its own
// background.
void setColours(QWidget* w, std::uint32_t background, std::uint32_t text) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, bgr(background));
    p.setColor(QPalette::Window, bgr(background));
    p.setColor(QPalette::Button, bgr(background));
    p.setColor(QPalette::Text, bgr(text));
    p.setColor(QPalette::WindowText, bgr(text));
    p.setColor(QPalette::ButtonText, bgr(text));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QFont verdana(double pointSize, bool bold) {
    QFont f;
    // Families are tried in order, so DejaVu Sans is used where Verdana is not installed.
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

QFont smallFonts(double pointSize) {
    QFont f;
    f.setFamilies({QStringLiteral("Small Fonts"), QStringLiteral("DejaVu Sans")});
    f.setPointSizeF(pointSize);
    return f;
}

QPixmap loadPicture(const QString& resource, QSize size, const QString& caption) {
    QPixmap p(resource);
    if (!p.isNull())
        return p;
    // An invalid or empty size falls back to 16 by 16, so the drawn picture always has pixels.
    QPixmap stand(size.isValid() && !size.isEmpty() ? size : QSize(16, 16));
    stand.fill(QColor(0xB4, 0xB4, 0xB4));
    QPainter g(&stand);
    g.setPen(QColor(0x40, 0x40, 0x40));
    // Shrunk by one pixel on the right and bottom so the one-pixel border lies inside the pixmap.
    g.drawRect(stand.rect().adjusted(0, 0, -1, -1));
    if (!caption.isEmpty()) {
        QFont f(QStringLiteral("DejaVu Sans"));
        // Half the picture height, but at least 8 pixels: a 13-pixel-high picture gives max(8, 6)
        // = 8.
        f.setPixelSize(qMax(8, stand.height() / 2));
        g.setFont(f);
        g.drawText(stand.rect(), Qt::AlignCenter, caption);
    }
    return stand;
}

PictureButton::PictureButton(QWidget* parent, const QString& resource,
                             const QString& fallbackCaption, QSize size)
    : QLabel(parent), m_caption(fallbackCaption) {
    // The size is set before the picture loads, because setPicture passes size() as the size of
    // any drawn fallback.
    resize(size);
    setPicture(resource);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::setPicture(const QString& resource) {
    setPixmap(loadPicture(resource, size(), m_caption));
}

void PictureButton::setResting(QPoint p) {
    // While the button is held it stays put; the release then moves it to this new resting
    // position.
    m_resting = p;
    if (!m_down)
        move(p);
}

void PictureButton::mousePressEvent(QMouseEvent* e) {
    m_down = true;
    // The pressed position comes from the resting one, not the current one, so repeated presses
    // never drift.
    move(m_resting + m_pressedOffset);
    emit pressed(e->button());
}

void PictureButton::mouseReleaseEvent(QMouseEvent* e) {
    // The release comes to the button that took the press wherever the pointer
    // is now; only one over the button is a click.
    const bool inside = rect().contains(e->position().toPoint());
    m_down = false;
    move(m_resting);
    emit released(e->button());
    if (inside)
        emit clicked(e->button());
}

ShapeWidget::ShapeWidget(QWidget* parent, std::uint32_t fill, bool rounded)
    : QWidget(parent), m_fill(fill), m_rounded(rounded) {
    // Mouse events pass through to whatever lies underneath, so a shape can cover controls without
    // blocking them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ShapeWidget* ShapeWidget::outline(QWidget* parent, std::uint32_t colour) {
    // Built with fill 0 and m_filled cleared, so paintEvent uses no brush and the fill value is
    // never read.
    auto* s = new ShapeWidget(parent, 0, false);
    s->m_filled = false;
    s->m_outline = colour;
    return s;
}

void ShapeWidget::setOutline(std::uint32_t colour) {
    m_outline = colour;
    update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setPen(bgr(m_outline));
    if (m_filled)
        g.setBrush(bgr(m_fill));
    else
        g.setBrush(Qt::NoBrush);
    // Shrunk by one pixel so the pen's right and bottom edges stay inside the widget.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (m_rounded) {
        g.setRenderHint(QPainter::Antialiasing);
        // The top and left edges move in half a pixel to line up the antialiased stroke; the
        // corners have a radius of 6 pixels.
        g.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, 0, 0), 6, 6);
    } else {
        g.drawRect(r);
    }
}

RuleWidget::RuleWidget(QWidget* parent, int x1, int y1, int x2, int y2, std::uint32_t colour)
    : QWidget(parent) {
    // The rule is drawn only by the widget's own background fill in the Window colour, and there
    // is no paint handler.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, bgr(colour));
    setPalette(p);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnds(x1, y1, x2, y2);
}

void RuleWidget::setEnds(int x1, int y1, int x2, int y2) {
    // Ends are sorted, so either order of points gives the same rectangle, before conversion with
    // twipsPoint.
    const QPoint a = twipsPoint(qMin(x1, x2), qMin(y1, y2));
    const QPoint b = twipsPoint(qMax(x1, x2), qMax(y1, y2));
    // A zero-length axis gets one pixel. A horizontal rule has y1 == y2, so its height is max(1, 0
    // + 1) = 1, and its width is the converted span.
    setGeometry(a.x(), a.y(), qMax(1, b.x() - a.x() + (x1 == x2 ? 1 : 0)),
                qMax(1, b.y() - a.y() + (y1 == y2 ? 1 : 0)));
}

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    // The wheel passing over the list neither chooses nor takes the focus.
    setFocusPolicy(Qt::StrongFocus);
    // Activations reach picked only while m_open holds, that is, from showPopup until just after
    // the drop-down closes.
    connect(this, &QComboBox::textActivated, this, [this](const QString& text) {
        if (m_open)
            emit picked(text);
    });
}

void DropDownList::wheelEvent(QWheelEvent* e) {
    // Left to whatever lies under the list, as if it were not there.
    e->ignore();
}

void DropDownList::keyPressEvent(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    // Accepted keys end here, so the base class never changes a closed list's entry; keys that
    // break out go on to QComboBox.
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (alt)
            break; // opens the drop-down
        e->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        e->accept();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (isEditable())
            break; // moves the caret in the text
        e->accept();
        return;
    default:
        // A closed list without a text field picks the entry a typed letter
        // begins; an editable one takes the letter into its text.
        if (!isEditable() && !e->text().isEmpty() && e->text().at(0).isPrint() &&
            e->key() != Qt::Key_Space) {
            e->accept();
            return;
        }
        break;
    }
    QComboBox::keyPressEvent(e);
}

void DropDownList::showPopup() {
    // Set before the base opens the drop-down, so any choice made in it finds the list already
    // counted as open.
    m_open = true;
    QComboBox::showPopup();
}

void DropDownList::hidePopup() {
    QComboBox::hidePopup();
    // A choice in the drop-down closes it first and is announced right after,
    // in the same turn of the event loop; the flag lasts until then.
    QMetaObject::invokeMethod(
        this, [this] { m_open = false; }, Qt::QueuedConnection);
}

QLabel* skinPicture(QWidget* parent, const QString& resource) {
    auto* l = new QLabel(parent);
    // The drawn fallback is 13 by 13 with no caption, and scaledContents stretches whatever loads
    // to the label's size.
    l->setPixmap(loadPicture(resource, QSize(13, 13)));
    l->setScaledContents(true);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace kelvarn
