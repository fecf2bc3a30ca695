// make-assets [folder]: draws every picture and the click sound of Kelvarn
// into folder (default: the source tree's resources/), together with the
// resource collection file kelvarn.qrc, and the icons a desktop shows for the
// installed program (folder/desktop/, not compiled in). The output is the
// same, byte for byte, on every run.

#include "drawers.h"
#include "output.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (args.size() == 1 && args[0].startsWith(u'-'))) {
        std::fprintf(stderr, "usage: make-assets [output folder]\n");
        return 1;
    }
    const QString folder = args.isEmpty() ? QStringLiteral(KELVARN_RESOURCES_DIR) : args[0];
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "make-assets: cannot create %s\n", qPrintable(folder));
        return 2;
    }

    assetgen::Output out(folder);
    assetgen::drawSkin(out);
    assetgen::drawButtons(out);
    assetgen::drawIcons(out);
    assetgen::drawDesktopIcons(out);
    assetgen::drawMarkers(out);
    assetgen::drawClassIcons(out);
    assetgen::drawSound(out);
    assetgen::drawMaps(out);
    out.finish();
    return 0;
}
