#include "shell/layout.h"

namespace kelvarn {

MainLayout LayoutMainWindow(QSize client, QSize board) {
    const int W = client.width();
    const int H = client.height();
    MainLayout l;

    l.rtMenuLeft = W - 2520;
    l.rtMenuHeight = H - 705;

    l.uiBottomRt = QRect(W - 195, H - 195, 195, 195);
    l.uiBottomL = QRect(0, H - 195, 195, 195);
    l.uiLeft = QRect(0, 210, 195, H);
    l.uiRight = QRect(W - 195, 210, 195, H);
    l.uiBottom = QRect(195, H - 195, W, 195);
    l.uiTopBar = QRect(195, 15, W, 195);
    l.uiTopRt = QRect(W - 195, 15, 195, 195);

    l.rtMenuLnBottom = H;
    l.line4Right = W;

    // The frame hugs the board while the window has room for it and clips it
    // otherwise; the width threshold and the clipped width differ by 135.
    const int frameW = float(W - 2790) > float(board.width()) ? board.width() : W - 2925;
    const int frameH = H - 1230 > board.height() ? board.height() : H - 1230;
    l.mapFrame = QSize(qMax(0, frameW), qMax(0, frameH));
    l.border = QSize(l.mapFrame.width() + 30, l.mapFrame.height() + 30);

    l.trayWidth = qMax(l.mapFrame.width(), LayoutConstants::kMinTrayWidth);
    l.trayTop = LayoutConstants::kBorderTop + l.border.height();
    l.trayBarWidth = l.trayWidth - 3510;
    l.trayRtLeft = l.trayWidth - 1380;
    l.trayBtnsLeft = l.trayWidth - 4755;

    l.version = QPoint(W - 1185, H - 435);
    l.info = QPoint(W - 1230, H - 450);
    return l;
}

} // namespace kelvarn
