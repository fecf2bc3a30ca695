#pragma once

// Where a player finds the controls: the places of the main window's and the
// chat window's controls in twips (15 to a pixel), relative to the window's
// client area, as the main window lays itself out at its first size
// (863 x 717 pixels) with a level picture at zoom 1x. Written down here from
// the window's layout table, not taken from the program, so a control that
// moves makes this test miss it.

#include <QPoint>
#include <QRect>

namespace e2e::layout {

struct Origin {
    int left;
    int top;
};

struct Twips {
    int left;
    int top;
    int width;
    int height;
};

constexpr Twips at(Origin o, int left, int top, int width, int height) {
    return {o.left + left, o.top + top, width, height};
}

constexpr int toPixels(int twips) {
    return (twips + 7) / 15;
}

inline QRect pixels(Twips t) {
    return QRect(toPixels(t.left), toPixels(t.top), toPixels(t.width), toPixels(t.height));
}
inline QPoint centre(Twips t) {
    return pixels(t).center();
}

// ------------------------------------------------------------ containers
constexpr Origin kClient{0, 0};
constexpr Origin kRtMenu{10425, 195};
// The user-name, host and join panels lie on one another.
constexpr Origin kPanels{kRtMenu.left - 120, kRtMenu.top + 8355};
// The tray hangs under the board's border (top 195, height 9495 + 30); its
// button strip keeps 4755 from the right end of a tray as wide as the board.
constexpr Origin kTray{210, 195 + 9495 + 30};
constexpr Origin kTrayButtons{kTray.left + 9960 - 4755, kTray.top + 60};
constexpr Origin kBoard{195, 210};
constexpr Origin kClasses{kRtMenu.left, kRtMenu.top + 6780};

// ------------------------------------------------------------ main window
constexpr Twips kClientArea = at(kClient, 0, 0, 12945, 10755);
// Grey background, between the board's border and the menu column: nothing
// but the window itself lies there.
constexpr Twips kBareBackground = at(kClient, 10200, 1500, 180, 6000);
// The outline around the board, yellow while somebody draws.
constexpr Twips shpBorder = at(kClient, 180, 195, 9990, 9525);

// The info button, a 16 x 15 picture at the bottom right.
constexpr Twips imgInfo = at(kClient, 11715, 10305, 240, 225);

constexpr Twips txtUser = at(kPanels, 360, 480, 1890, 285);
constexpr Twips imgHost = at(kPanels, 900, 900, 810, 300);
constexpr Twips imgJoin = at(kPanels, 900, 1260, 810, 300);

constexpr Twips txtHostPort = at(kPanels, 1755, 720, 615, 285);
constexpr Twips imgHostStart = at(kPanels, 840, 1200, 930, 300);
constexpr Twips imgHostDisconnect = at(kPanels, 720, 1200, 1170, 300);

constexpr Twips cboIP = at(kPanels, 240, 480, 1410, 285);
constexpr Twips txtIP = at(kPanels, 240, 720, 1410, 285);

constexpr Twips txtJoinIP = at(kPanels, 840, 480, 1515, 285);
constexpr Twips txtPort = at(kPanels, 840, 840, 930, 285);
constexpr Twips imgConnect = at(kPanels, 840, 1260, 930, 300);

constexpr Twips grdUsers = at(kRtMenu, 0, 480, 2340, 5490);
constexpr int kRosterRowTwips = 300;
constexpr int kRosterClassCellTwips = 300;
constexpr Twips lblStatus = at(kRtMenu, 0, 6000, 2340, 375);
constexpr Twips cboMap = at(kRtMenu, 0, 6375, 2310, 285);
constexpr Twips imgSniper = at(kClasses, 120, 960, 300, 300);

constexpr Twips picColor = at(kTray, 375, 120, 390, 270);
constexpr Twips picAttack = at(kTray, 930, 105, 300, 300);
constexpr Twips picDefend = at(kTray, 1380, 105, 300, 300);
constexpr Twips picEraser = at(kTray, 1830, 105, 300, 300);
constexpr Twips cboZoom = at(kTrayButtons, 0, 45, 615, 300);
constexpr Twips imgChat = at(kTrayButtons, 990, 45, 300, 300);

// A board pixel, at zoom 1x with the board at the top left of its frame.
inline QPoint onBoard(QPoint boardPixel) {
    return QPoint(toPixels(kBoard.left), toPixels(kBoard.top)) + boardPixel;
}

// ------------------------------------------------------------ chat window
constexpr Twips txtChatLog = at(kClient, 240, 120, 6360, 1335);
constexpr Twips txtSendChat = at(kClient, 240, 1590, 5415, 285);

} // namespace e2e::layout
