/*
 * Builds every widget of the main window and returns pointers to them in a MainControls, which the
 * caller keeps. Positions and sizes are given in twips and converted by place, or by
 * PictureButton's resting point for buttons. buildMainControls runs the section builders in a
 * fixed order: the client area creates the tray, map and right-hand menu frames, and the menu
 * creates the host, join, user-name and legend panels that the later builders fill. Each builder
 * ends with stackFrontToBack, which fixes the front-to-back order of what it made, and
 * buildMainControls hides the host and join panels last.
 */
#include "shell/main_controls.h"

#include "common/assets.h"
#include "common/classes.h"
#include "common/units.h"
#include "widgets/widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <vector>

namespace kelvarn {

namespace {

// Every placement goes through twipsRect, so callers always pass twips and never pixels.
void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsRect(left, top, width, height));
}

// Colours are passed through bgr before they reach the palette; auto-fill makes the frame paint
// that Window colour behind its children.
QFrame* frame(QWidget* parent, int l, int t, int w, int h, std::uint32_t background) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::NoFrame);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, bgr(background));
    f->setPalette(p);
    place(f, l, t, w, h);
    return f;
}

// A frame without its own background: its container's surface shows through.
QFrame* panel(QWidget* parent, int l, int t, int w, int h) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::NoFrame);
    place(f, l, t, w, h);
    return f;
}

QLabel* label(QWidget* parent, const QString& text, int l, int t, int w, int h, Qt::Alignment align,
              const QFont& font, std::uint32_t colour = 0) {
    // The label is built with its text already set; alignment, font and colour are applied
    // afterwards.
    auto* lab = new QLabel(text, parent);
    // Text sits at the top of its box, as labels of the classic toolkit do;
    // "centred" in the layout means across.
    lab->setAlignment(align | Qt::AlignTop);
    lab->setFont(font);
    // Plain text keeps captions such as "<<" from being read as markup.
    lab->setTextFormat(Qt::PlainText);
    QPalette p = lab->palette();
    p.setColor(QPalette::WindowText, bgr(colour));
    lab->setPalette(p);
    // Labels let presses through to whatever lies beneath, so a caption over a shape or button
    // never swallows a click.
    lab->setAttribute(Qt::WA_TransparentForMouseEvents);
    place(lab, l, t, w, h);
    return lab;
}

QLineEdit* textBox(QWidget* parent, const QString& text, int l, int t, int w, int h) {
    auto* box = new QLineEdit(text, parent);
    box->setFrame(false);
    box->setFont(verdana(8.25));
    // Every text box gets the same light background and grey text; auto-fill below is what makes
    // that background paint.
    setColours(box, 0x00CBD3DE, 0x00636669);
    box->setAutoFillBackground(true);
    place(box, l, t, w, h);
    return box;
}

DropDownList* selector(QWidget* parent, const QStringList& items, int l, int t, int w, int h,
                       std::uint32_t background, std::uint32_t text, const QFont& font) {
    auto* c = new DropDownList(parent);
    c->addItems(items);
    c->setFont(font);
    setColours(c, background, text);
    place(c, l, t, w, h);
    return c;
}

PictureButton* button(QWidget* parent, const QString& resource, const QString& caption, int l,
                      int t, QSize pixels, const QString& tooltip = {}) {
    auto* b = new PictureButton(parent, resource, caption, pixels);
    // Only the resting point is set here; the size comes from the pixel size given to the
    // constructor, not from twips.
    b->setResting(twipsPoint(l, t));
    // An empty tooltip leaves the widget's tooltip unset.
    if (!tooltip.isEmpty())
        b->setToolTip(tooltip);
    return b;
}

// The skin has one side piece and one top piece, outer edge left and top;
// the right and bottom edges are their mirror images.
void mirror(QLabel* piece, bool horizontal, bool vertical) {
    // Flipping works on a copy of the current pixmap, so calling this twice on one piece restores
    // the original.
    const QImage flipped = piece->pixmap().toImage().mirrored(horizontal, vertical);
    piece->setPixmap(QPixmap::fromImage(flipped));
}

QLabel* picture(QWidget* parent, const QString& resource, int l, int t, int w, int h) {
    auto* p = skinPicture(parent, resource);
    place(p, l, t, w, h);
    return p;
}

// A panel's rounded header half covered by its square body, leaving a tab.
void panelChrome(QWidget* panelFrame, QRect body, QRect header) {
    // The header is created before the body; among siblings a later child paints above an earlier
    // one, so the body hides the overlap. With header 0–495 and body from 360, 135 twips of the
    // header's rounded bottom are covered and a 360-twip tab shows.
    auto* h = new ShapeWidget(panelFrame, 0x00A0A3A5, true);
    place(h, header.x(), header.y(), header.width(), header.height());
    auto* b = new ShapeWidget(panelFrame, 0x00636669, false);
    place(b, body.x(), body.y(), body.width(), body.height());
}

// Controls are listed front to back; child windows (boxes, selectors, grids,
// frames) lie above the pictures, labels and shapes of the same container.
void stackFrontToBack(std::vector<QWidget*> windowed, std::vector<QWidget*> drawn) {
    // raise puts a widget on top, so raising from the back of the list forward leaves the first
    // entry topmost. Drawn widgets are raised first and windowed ones after, so every windowed
    // widget ends above every drawn one. Null entries are skipped.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it)
        if (*it)
            (*it)->raise();
    for (auto it = windowed.rbegin(); it != windowed.rend(); ++it)
        if (*it)
            (*it)->raise();
}

// ---------------------------------------------------------------- client area

void buildClientArea(MainControls& c, QWidget* window) {
    // The tray sits just below the map frame: 9720 is the frame's top 210 plus its height 9495
    // plus 15.
    c.fraTray = frame(window, 210, 9720, 9960, 660, 0x00808080);
    c.fraMap = frame(window, 195, 210, 9960, 9495, 0x00808080);
    c.Command1 = new QPushButton(QStringLiteral("Command1"), window);
    place(c.Command1, 6240, 7320, 735, 255);
    // Command1 is created and placed but stays hidden.
    c.Command1->hide();
    c.fraRtMenu = frame(window, 10425, 195, 2340, 10050, 0x00808080);
    c.imgInfo =
        button(window, assets::kButtonInfo, QStringLiteral("i"), 11715, 10305, QSize(16, 15));
    // The info button shifts by (-1, -1) when pressed.
    c.imgInfo->setPressedOffset(QPoint(-1, -1));
    c.imgUIBottomRt = picture(window, assets::kSkinBottomRight, 12750, 10560, 195, 195);
    c.lblVersion = label(window, QStringLiteral("v. ") + QStringLiteral(KELVARN_VERSION), 11775,
                         10320, 915, 210, Qt::AlignRight, verdana(8.25), 0x00515151);
    // The outline sits 15 twips outside the map frame on every side: 180 against 195 and 195
    // against 210, with 9990 × 9525 against 9960 × 9495, i.e. the frame size plus 30.
    c.shpBorder = ShapeWidget::outline(window, 0x00000000);
    place(c.shpBorder, 180, 195, 9990, 9525);
    c.imgUIBottom = picture(window, assets::kSkinTopBottom, 195, 10560, 12570, 195);
    // The bottom edge reuses the top/bottom piece flipped vertically.
    mirror(c.imgUIBottom, false, true);
    c.imgUIBottomL = picture(window, assets::kSkinBottomLeft, 0, 10560, 195, 195);
    c.imgUITopRt = picture(window, assets::kSkinTopRight, 12750, 15, 195, 195);
    c.Line4 = new RuleWidget(window, 0, 15, 12930, 15);
    c.imgUILeft = picture(window, assets::kSkinSide, 0, 210, 195, 10365);
    c.imgUIRight = picture(window, assets::kSkinSide, 12750, 210, 195, 10365);
    // The right edge reuses the left side piece flipped horizontally.
    mirror(c.imgUIRight, true, false);
    c.imgUITopLeft = picture(window, assets::kSkinTopLeft, 0, 15, 195, 195);
    c.imgUITopBar = picture(window, assets::kSkinTopBottom, 195, 15, 12555, 195);
    // The three frames and the hidden button lie above every skin picture, the version label and
    // the border outline.
    stackFrontToBack({c.fraTray, c.fraMap, c.Command1, c.fraRtMenu},
                     {c.imgInfo, c.imgUIBottomRt, c.lblVersion, c.shpBorder, c.imgUIBottom,
                      c.imgUIBottomL, c.imgUITopRt, c.Line4, c.imgUILeft, c.imgUIRight,
                      c.imgUITopLeft, c.imgUITopBar});
}

// ---------------------------------------------------------------- tray strip

void buildTray(MainControls& c) {
    QWidget* tray = c.fraTray;
    c.fraTrayBtns = frame(tray, 5190, 60, 4515, 390, 0x00515151);
    c.picAttack = new QLabel(tray);
    place(c.picAttack, 930, 105, 300, 300);
    c.picDefend = new QLabel(tray);
    place(c.picDefend, 1380, 105, 300, 300);
    c.picColor = new QLabel(tray);
    place(c.picColor, 375, 120, 390, 270);
    c.picEraser = new QLabel(tray);
    place(c.picEraser, 1830, 105, 300, 300);
    // The four tool pictures share the same setup: painted background, centred content and a hand
    // cursor to show they are clickable.
    for (QLabel* tool : {c.picAttack, c.picDefend, c.picColor, c.picEraser}) {
        tool->setAutoFillBackground(true);
        tool->setAlignment(Qt::AlignCenter);
        tool->setCursor(Qt::PointingHandCursor);
    }
    c.imgSlider = picture(tray, assets::kSlider, 990, 420, 195, 240);
    // The three tray pieces overlap slightly and together span the tray's 9960 twips: left 0–2205,
    // middle 2160–8595, right 8580–9960, where 8580 is 9960 less the right piece's 1380.
    c.imgUITrayBar = picture(tray, assets::kTrayMiddle, 2160, 0, 6435, 510);
    c.imgUITrayLeft = picture(tray, assets::kTrayLeft, 0, 0, 2205, 510);
    c.imgSlideBar = picture(tray, assets::kSlideBar, 315, 510, 1905, 120);
    c.imgUITrayRt = picture(tray, assets::kTrayRight, 8580, 0, 1380, 510);
    // The button strip and the tool pictures end up above the slider, slide bar and tray skin.
    stackFrontToBack({c.fraTrayBtns, c.picAttack, c.picDefend, c.picColor, c.picEraser},
                     {c.imgSlider, c.imgUITrayBar, c.imgUITrayLeft, c.imgSlideBar, c.imgUITrayRt});

    QWidget* btns = c.fraTrayBtns;
    // The zoom selector offers only "1x" and "2x".
    c.cboZoom = selector(btns, {QStringLiteral("1x"), QStringLiteral("2x")}, 0, 45, 615, 300,
                         0x00B4B9C0, 0x00000000, verdana(6.75));
    c.imgChat = button(btns, assets::kChat, QStringLiteral("C"), 990, 45, QSize(20, 20),
                       QStringLiteral("Chat Window"));
    c.imgSave = button(btns, assets::kButtonSave, QStringLiteral("Save"), 1665, 45, QSize(54, 20));
    c.imgLoad = button(btns, assets::kButtonLoad, QStringLiteral("Load"), 2610, 45, QSize(54, 20));
    c.imgClear =
        button(btns, assets::kButtonClear, QStringLiteral("Clear"), 3555, 45, QSize(54, 20));
}

// ---------------------------------------------------------------- right-hand menu

void buildRightMenu(MainControls& c) {
    QWidget* menu = c.fraRtMenu;
    // Host, join and user-name panels share one slot at (-120, 8355), so only one of them may be
    // visible at a time.
    c.fraHost = panel(menu, -120, 8355, 2445, 1695);
    c.fraJoin = panel(menu, -120, 8355, 2445, 1695);
    // The user grid and the members list also share one rectangle, 0,480 2340 × 5490.
    c.grdUsers = new QTableView(menu);
    place(c.grdUsers, 0, 480, 2340, 5490);
    c.cboMap = selector(menu, {}, 0, 6375, 2310, 285, 0x00B4B9C0, 0x00000000, smallFonts(6.75));
    // The map selector accepts typing, but with NoInsert the typed text is never added as a new
    // item.
    c.cboMap->setEditable(true);
    c.cboMap->setInsertPolicy(QComboBox::NoInsert);
    c.lstMembers = new QListWidget(menu);
    place(c.lstMembers, 0, 480, 2340, 5490);
    setColours(c.lstMembers, 0x00636669, 0x000080FF);
    c.lstMembers->setFont(verdana(8.25));
    c.fraClasses = panel(menu, 0, 6780, 2535, 1485);
    c.fraUsername = panel(menu, -120, 8355, 2535, 1830);
    c.imgPlayerRemove = button(menu, assets::kButtonRemove, QStringLiteral("-"), 90, 270,
                               QSize(11, 11), QStringLiteral("Remove Bot"));
    c.imgPlayerAdd = button(menu, assets::kButtonAdd, QStringLiteral("+"), 90, 60, QSize(11, 11),
                            QStringLiteral("Add Bot"));
    c.imgText = button(menu, assets::kButtonTextColor, QStringLiteral("T"), 2070, 225,
                       QSize(13, 14), QStringLiteral("Change Text Color"));
    auto* line6 = new RuleWidget(menu, -75, 0, 315, 0);
    auto* line2 = new RuleWidget(menu, 2325, 120, 2325, 0);
    auto* line1 = new RuleWidget(menu, 2160, 0, 2400, 0);
    c.shpRtMenuLn = new RuleWidget(menu, 2325, 3270, 2325, 8640);
    c.Shape3 = new ShapeWidget(menu, 0x00A0A3A5, false);
    place(c.Shape3, 2160, 15, 180, 180);
    auto* shape2 = new ShapeWidget(menu, 0x00636669, false);
    place(shape2, 120, 480, 2055, 4815);
    c.Label1 = label(menu, QStringLiteral("Users"), 0, 120, 2295, 255, Qt::AlignHCenter,
                     verdana(9.75, true));
    c.lblStatus =
        label(menu, QString(), 0, 6000, 2340, 375, Qt::AlignHCenter, verdana(9, true), 0x0051F04D);
    // The status label paints its own dark background behind the green text; labels are otherwise
    // transparent.
    c.lblStatus->setAutoFillBackground(true);
    {
        QPalette p = c.lblStatus->palette();
        p.setColor(QPalette::Window, bgr(0x00515151));
        c.lblStatus->setPalette(p);
    }
    auto* shape1 = new ShapeWidget(menu, 0x00A0A3A5, true);
    place(shape1, 0, 0, 2340, 615);
    // All panels, the grid, the list and the map selector lie above the menu's shapes, rules and
    // labels, which keeps shape1 from covering the grid it overlaps.
    stackFrontToBack(
        {c.fraHost, c.fraJoin, c.grdUsers, c.cboMap, c.lstMembers, c.fraClasses, c.fraUsername},
        {c.imgPlayerRemove, c.imgPlayerAdd, c.imgText, line6, line2, line1, c.shpRtMenuLn, c.Shape3,
         shape2, c.Label1, c.lblStatus, shape1});
}

// ---------------------------------------------------------------- host panel

void buildHostPanel(MainControls& c) {
    QWidget* host = c.fraHost;
    // Host and join panels both preset the port box to 49278.
    c.txtHostPort = textBox(host, QStringLiteral("49278"), 1755, 720, 615, 285);
    c.txtIP = textBox(host, QString(), 240, 720, 1410, 285);
    c.cboIP = selector(host, {QStringLiteral("External IP"), QStringLiteral("Local IP")}, 240, 480,
                       1410, 285, 0x00636669, 0x00CBD3DE, smallFonts(6.75));
    c.imgBackHost = button(host, assets::kButtonBack, QStringLiteral("<<"), 240, 1200,
                           QSize(20, 20), QStringLiteral("Back"));
    c.imgHostStart =
        button(host, assets::kButtonStart, QStringLiteral("Start"), 840, 1200, QSize(62, 20));
    c.imgHostDisconnect = button(host, assets::kButtonDisconnect, QStringLiteral("Disconnect"), 720,
                                 1200, QSize(78, 20));
    // The Disconnect button sits almost where Start sits and starts hidden; only one of the two is
    // meant to show.
    c.imgHostDisconnect->hide();
    auto* hostPortLabel = label(host, QStringLiteral("Port:"), 1755, 480, 615, 255, Qt::AlignLeft,
                                QFont(), 0x00CBD3DE);
    // The port caption gets the panel body's colour as its own background, so it reads as part of
    // the body.
    hostPortLabel->setAutoFillBackground(true);
    {
        QPalette p = hostPortLabel->palette();
        p.setColor(QPalette::Window, bgr(0x00636669));
        hostPortLabel->setPalette(p);
    }
    auto* hostTitle = label(host, QStringLiteral("Host Session"), 240, 90, 2055, 255,
                            Qt::AlignHCenter, verdana(8.25));
    panelChrome(host, QRect(120, 360, 2355, 1335), QRect(120, 0, 2385, 495));
    // stackFrontToBack runs after panelChrome, so the raises lift the boxes and captions above the
    // header and body shapes that were created later; without it the chrome would hide them.
    stackFrontToBack(
        {c.txtHostPort, c.txtIP, c.cboIP},
        {c.imgBackHost, c.imgHostStart, c.imgHostDisconnect, hostPortLabel, hostTitle});
}

// ---------------------------------------------------------------- join panel

void buildJoinPanel(MainControls& c) {
    QWidget* join = c.fraJoin;
    c.txtJoinIP = textBox(join, QString(), 840, 480, 1515, 285);
    c.txtPort = textBox(join, QStringLiteral("49278"), 840, 840, 930, 285);
    c.imgBackJoin = button(join, assets::kButtonBack, QStringLiteral("<<"), 240, 1260,
                           QSize(20, 20), QStringLiteral("Back"));
    c.imgConnect =
        button(join, assets::kButtonConnect, QStringLiteral("Connect"), 840, 1260, QSize(62, 20));
    auto* joinTitle = label(join, QStringLiteral("Join Session"), 360, 90, 1935, 255,
                            Qt::AlignHCenter, verdana(8.25));
    auto* ipLabel = label(join, QStringLiteral("IP:"), 360, 480, 375, 255, Qt::AlignRight,
                          verdana(8.25), 0x00CBD3DE);
    c.imgClientDisconnect = button(join, assets::kButtonDisconnect, QStringLiteral("Disconnect"),
                                   720, 1260, QSize(78, 20));
    // The client-side Disconnect button likewise starts hidden near Connect.
    c.imgClientDisconnect->hide();
    auto* portLabel = label(join, QStringLiteral("Port:"), 240, 840, 495, 255, Qt::AlignRight,
                            verdana(8.25), 0x00CBD3DE);
    panelChrome(join, QRect(120, 360, 2340, 1305), QRect(120, 0, 2370, 495));
    stackFrontToBack({c.txtJoinIP, c.txtPort}, {c.imgBackJoin, c.imgConnect, joinTitle, ipLabel,
                                                c.imgClientDisconnect, portLabel});
}

// ---------------------------------------------------------------- user-name panel

void buildUserNamePanel(MainControls& c) {
    QWidget* user = c.fraUsername;
    c.txtUser = textBox(user, QString(), 360, 480, 1890, 285);
    // The user name is centred and bold, unlike the other text boxes.
    c.txtUser->setAlignment(Qt::AlignCenter);
    c.txtUser->setFont(verdana(9.75, true));
    auto* userRule = new RuleWidget(user, 2445, 0, 2445, 5010);
    auto* userLabel =
        label(user, QStringLiteral("Username:"), 360, 120, 1935, 255, Qt::AlignLeft, verdana(8.25));
    c.imgJoin = button(user, assets::kButtonJoin, QStringLiteral("Join"), 900, 1260, QSize(54, 20));
    c.imgHost = button(user, assets::kButtonHost, QStringLiteral("Host"), 900, 900, QSize(54, 20));
    panelChrome(user, QRect(120, 360, 2385, 1335), QRect(120, 0, 2385, 495));
    stackFrontToBack({c.txtUser}, {userRule, userLabel, c.imgJoin, c.imgHost});
}

// ---------------------------------------------------------------- class legend

void buildClassLegend(MainControls& c) {
    QWidget* legend = c.fraClasses;
    auto* legendRule = new RuleWidget(legend, 2325, -45, 2325, 4965);
    auto* legendTitle = label(legend, QStringLiteral("Weapon Classes"), 120, 90, 2175, 255,
                              Qt::AlignHCenter, verdana(8.25));
    // Legend columns in twips, indexed by a class's column minus one, so columns run 1 to 5.
    static constexpr int kColumns[] = {120, 570, 1035, 1485, 1920};
    std::vector<QWidget*> legendDrawn{legendRule, legendTitle};
    // classIcons is filled in the order of kSoldierClasses, so icon i always belongs to class i.
    for (std::size_t i = 0; i < kSoldierClasses.size(); ++i) {
        const SoldierClass& sc = kSoldierClasses[i];
        auto* icon = new QLabel(legend);
        icon->setObjectName(QLatin1String(sc.control));
        icon->setPixmap(loadPicture(classIconPath(sc), QSize(20, 20), QLatin1String(sc.code)));
        icon->setToolTip(QLatin1String(sc.tooltip));
        // Row 1 goes at 480 twips and any other row at 960; a class in column 3, row 2 lands at
        // (1035, 960).
        place(icon, kColumns[sc.column - 1], sc.row == 1 ? 480 : 960, 300, 300);
        c.classIcons[i] = icon;
        legendDrawn.push_back(icon);
    }
    // The chrome is created after the icons; the stacking call below raises the rule, title and
    // icons back above it.
    panelChrome(legend, QRect(0, 360, 2415, 1095), QRect(0, 0, 2415, 495));
    stackFrontToBack({}, legendDrawn);
}

} // namespace

MainControls buildMainControls(QWidget* window) {
    MainControls c;
    // The order of the builders matters: each later builder fills a frame that an earlier one
    // created.
    buildClientArea(c, window);
    buildTray(c);
    buildRightMenu(c);
    buildHostPanel(c);
    buildJoinPanel(c);
    buildUserNamePanel(c);
    buildClassLegend(c);
    // Hiding host and join last leaves the user-name panel as the visible one in their shared
    // slot.
    c.fraHost->hide();
    c.fraJoin->hide();
    return c;
}

} // namespace kelvarn
