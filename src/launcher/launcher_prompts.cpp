#include "launcher/launcher_prompts.h"

#include <QMessageBox>

namespace kelvarn::launcher {

namespace {
// The texts break lines with CR LF; a label wants a plain line feed.
QString shown(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}
} // namespace

void QtLauncherPrompts::message(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, shown(text), QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtLauncherPrompts::askOkCancel(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, shown(text), QMessageBox::Ok | QMessageBox::Cancel,
                    m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

} // namespace kelvarn::launcher
