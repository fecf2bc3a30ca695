#include "launcher/frm_update.h"
#include "launcher/launcher_platform.h"
#include "launcher/launcher_prompts.h"
#include "launcher/update_settings.h"

#include "common/assets.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kelvarn::assets::ensureLoaded();

    using namespace kelvarn::launcher;
    QtLauncherPlatform platform;
    QtLauncherPrompts prompts;
    frmUpdate window(platform, prompts, UpdateSettings::fromEnvironment());
    prompts.setParent(&window);

    // The check runs before the window is first shown; when it starts the
    // program at once, the launcher ends without ever showing a window.
    window.Form_Load();
    if (window.hasEnded())
        return 0;
    QObject::connect(&window, &frmUpdate::ended, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}
