#pragma once

class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QWidget;

namespace kelvarn {

class DropDownList;
class PictureButton;
class RuleWidget;
class ShapeWidget;

// Every control of the main window, created front to back at the places the
// layout gives them. The window owns them through Qt parenthood; this struct
// only names them.
struct MainControls {
    // Directly on the client area.
    QFrame* fraTray = nullptr;
    QFrame* fraMap = nullptr;
    QFrame* fraRtMenu = nullptr;
    PictureButton* imgInfo = nullptr;
    QLabel* lblVersion = nullptr;
    ShapeWidget* shpBorder = nullptr;
    QLabel *imgUIBottomRt = nullptr, *imgUIBottom = nullptr, *imgUIBottomL = nullptr;
    QLabel *imgUITopRt = nullptr, *imgUITopLeft = nullptr, *imgUITopBar = nullptr;
    QLabel *imgUILeft = nullptr, *imgUIRight = nullptr;
    RuleWidget* Line4 = nullptr;
    QPushButton* Command1 = nullptr;

    // Tray strip.
    QFrame* fraTrayBtns = nullptr;
    DropDownList* cboZoom = nullptr;
    PictureButton *imgChat = nullptr, *imgSave = nullptr, *imgLoad = nullptr, *imgClear = nullptr;
    QLabel *picAttack = nullptr, *picDefend = nullptr, *picColor = nullptr, *picEraser = nullptr;
    QLabel* imgSlider = nullptr;
    QLabel *imgUITrayBar = nullptr, *imgUITrayLeft = nullptr, *imgSlideBar = nullptr,
           *imgUITrayRt = nullptr;

    // Right-hand menu.
    QFrame *fraHost = nullptr, *fraJoin = nullptr, *fraUsername = nullptr, *fraClasses = nullptr;
    QTableView* grdUsers = nullptr;
    DropDownList* cboMap = nullptr;
    QListWidget* lstMembers = nullptr;
    PictureButton *imgPlayerRemove = nullptr, *imgPlayerAdd = nullptr, *imgText = nullptr;
    RuleWidget* shpRtMenuLn = nullptr;
    ShapeWidget* Shape3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblStatus = nullptr;

    // Host panel.
    QLineEdit *txtHostPort = nullptr, *txtIP = nullptr;
    DropDownList* cboIP = nullptr;
    PictureButton *imgBackHost = nullptr, *imgHostStart = nullptr, *imgHostDisconnect = nullptr;

    // Join panel.
    QLineEdit *txtJoinIP = nullptr, *txtPort = nullptr;
    PictureButton *imgBackJoin = nullptr, *imgConnect = nullptr, *imgClientDisconnect = nullptr;

    // User-name panel.
    QLineEdit* txtUser = nullptr;
    PictureButton *imgJoin = nullptr, *imgHost = nullptr;

    // Class legend: the ten palette icons, in palette order.
    QLabel* classIcons[10] = {};
};

// Builds the control tree into `window`, whose client area is the window itself.
MainControls buildMainControls(QWidget* window);

} // namespace kelvarn
