/*
 * Starts the program: sets up the Qt application and style, builds the main window around the
 * prompt and platform objects, runs its load step, centres it on the primary screen and runs the
 * event loop.
 */
#include "common/platform.h"
#include "common/program.h"
#include "common/prompts.h"
#include "shell/frmKelvarn.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(kelvarn::kProgramName);
    // Lets the desktop match the window to the installed entry and its icon.
    QApplication::setDesktopFileName(kelvarn::kDesktopId);
    QApplication::setStyle(QStringLiteral("Fusion"));

    kelvarn::QtPrompts prompts;
    kelvarn::QtPlatform platform;
    kelvarn::frmKelvarn window(prompts, platform);
    prompts.setParent(&window);
    window.Form_Load();
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           app.primaryScreen()->availableGeometry()));
    window.show();
    return app.exec();
}
