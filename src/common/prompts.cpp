/*
 * Backs Prompts with modal Qt dialogs parented to the stored window. Message boxes get their icon
 * and buttons through the two toQt mappings and show their text as plain text; input, color and
 * openFile each turn a cancelled dialog into nullopt.
 */
#include "common/prompts.h"

#include "common/units.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace kelvarn {

namespace {
// None, and any value the switch does not list, gives a box with no icon.
QMessageBox::Icon toQt(Prompts::Icon icon) {
    switch (icon) {
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Critical:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    case Prompts::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toQt(Prompts::Answer a) {
    switch (a) {
    case Prompts::Answer::Ok:
        return QMessageBox::Ok;
    case Prompts::Answer::Cancel:
        return QMessageBox::Cancel;
    case Prompts::Answer::Yes:
        return QMessageBox::Yes;
    case Prompts::Answer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}
} // namespace

void QtPrompts::message(const QString& title, const QString& text, Icon icon) {
    QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, m_parent);
    // Plain text keeps a name containing < or & from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

Prompts::Answer QtPrompts::ask(const QString& title, const QString& text, Answer first,
                               Answer second, Icon icon) {
    // Qt, not the argument order, decides where the two buttons sit.
    QMessageBox box(toQt(icon), title, text, toQt(first) | toQt(second), m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(toQt(first));
    // The first button is the default for Enter; anything else exec returns, such as closing the
    // box, maps to second.
    return box.exec() == toQt(first) ? first : second;
}

std::optional<QString> QtPrompts::input(const QString& title, const QString& prompt,
                                        const QString& initial) {
    bool ok = false;
    // ok is false when the dialog is cancelled, so an accepted empty text still comes back as a
    // value.
    QString text = QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<std::uint32_t> QtPrompts::color(std::uint32_t initial) {
    // 0x000080FF opens the dialog on red 255, green 128, blue 0; the choice returns through toBgr.
    QColor c = QColorDialog::getColor(bgr(initial), m_parent);
    if (!c.isValid())
        return std::nullopt;
    return toBgr(c);
}

std::unique_ptr<QFileDialog> QtPrompts::openFileDialog(const QString& title,
                                                       const QString& directory,
                                                       const QString& filter) const {
    auto dialog = std::make_unique<QFileDialog>(m_parent, title, directory, filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A filter reads as its description alone ("*.bmp; *.jpg"), not followed
    // by the patterns in parentheses that Qt needs to know them.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    return dialog;
}

std::optional<QString> QtPrompts::openFile(const QString& title, const QString& directory,
                                           const QString& filter) {
    const auto dialog = openFileDialog(title, directory, filter);
    // A dialog accepted with no selection gives nullopt like a cancel, as does an empty first path
    // below.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog->selectedFiles().constFirst();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace kelvarn
