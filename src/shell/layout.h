#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kelvarn {

// Where the resizable parts of the main window go for a given client size and
// board size. All values in twips; the window applies them. A pure function so
// that the rules can be checked as a table.
struct MainLayout {
    // Right-hand menu column.
    int rtMenuLeft = 0;
    int rtMenuHeight = 0;
    // Skin pieces.
    QRect uiBottomRt, uiBottomL, uiLeft, uiRight, uiBottom, uiTopBar, uiTopRt;
    // Rules.
    int rtMenuLnBottom = 0;
    int line4Right = 0;
    // Map frame and its border.
    QSize mapFrame;
    QSize border;
    // Tray strip.
    int trayWidth = 0;
    int trayTop = 0;
    int trayBarWidth = 0;
    int trayRtLeft = 0;
    int trayBtnsLeft = 0;
    // Bottom-right corner.
    QPoint version;
    QPoint info;
};

struct LayoutConstants {
    // The window never gets smaller than its first client area.
    static constexpr int kMinClientWidth = 12945;
    static constexpr int kMinClientHeight = 10755;
    static constexpr int kMapFrameLeft = 195;
    static constexpr int kMapFrameTop = 210;
    static constexpr int kBorderLeft = 180;
    static constexpr int kBorderTop = 195;
    static constexpr int kTrayLeft = 210;
    // A tray narrower than its two ends and button strip would overlap itself,
    // so a narrow board keeps the tray of an ordinary board.
    static constexpr int kMinTrayWidth = 9960;
};

// client: the client area in twips; board: `picMap`'s size in twips.
MainLayout LayoutMainWindow(QSize client, QSize board);

} // namespace kelvarn
