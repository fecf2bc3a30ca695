#pragma once

#include <QString>
#include <QStringList>

// Every compiled-in picture and sound, by name, so that no other file spells a
// resource path by hand. tools/make-assets draws each of them into resources/
// and writes resources/kelvarn.qrc from allResources() below.

// The resources live in a static library, whose registration object the linker
// would drop because nothing refers to it; this reference keeps it. Declared
// outside any namespace because the registration function is global.
inline void kelvarnRegisterResources() {
    Q_INIT_RESOURCE(kelvarn);
}

namespace kelvarn::assets {

// Makes the compiled-in resources visible to QFile, QImage and QIcon. Cheap
// after the first call; call it before loading any path below.
inline void ensureLoaded() {
    static const bool registered = [] {
        ::kelvarnRegisterResources();
        return true;
    }();
    (void)registered;
}

// Window skin: four corners, the side edge (left side as drawn; mirrored it
// serves the right side) and the top edge (mirrored top to bottom it serves
// the bottom), each a 13-pixel bevelled band.
inline const QString kSkinTopLeft = QStringLiteral(":/skin/top_left.png");
inline const QString kSkinTopRight = QStringLiteral(":/skin/top_right.png");
inline const QString kSkinBottomLeft = QStringLiteral(":/skin/bottom_left.png");
inline const QString kSkinBottomRight = QStringLiteral(":/skin/bottom_right.png");
inline const QString kSkinSide = QStringLiteral(":/skin/side.png");
inline const QString kSkinTopBottom = QStringLiteral(":/skin/top_bottom.png");

// Tool tray under the board.
inline const QString kTrayLeft = QStringLiteral(":/tray/left.png");
inline const QString kTrayMiddle = QStringLiteral(":/tray/middle.png");
inline const QString kTrayRight = QStringLiteral(":/tray/right.png");
inline const QString kSlideBar = QStringLiteral(":/tray/slide_bar.png");
inline const QString kSlider = QStringLiteral(":/tray/slider.png");
inline const QString kEraser = QStringLiteral(":/tray/eraser.png");

// Marker pictures (shape in the start colour on black) and their masks.
inline const QString kMarkerAttack = QStringLiteral(":/markers/attack.png");
inline const QString kMarkerAttackMask = QStringLiteral(":/markers/attack_mask.png");
inline const QString kMarkerDefend = QStringLiteral(":/markers/defend.png");
inline const QString kMarkerDefendMask = QStringLiteral(":/markers/defend_mask.png");

// Captioned picture buttons, resting look only (pressed is an offset).
inline const QString kButtonSave = QStringLiteral(":/buttons/save.png");
inline const QString kButtonLoad = QStringLiteral(":/buttons/load.png");
inline const QString kButtonClear = QStringLiteral(":/buttons/clear.png");
inline const QString kButtonJoin = QStringLiteral(":/buttons/join.png");
inline const QString kButtonHost = QStringLiteral(":/buttons/host.png");
inline const QString kButtonStart = QStringLiteral(":/buttons/start.png");
inline const QString kButtonConnect = QStringLiteral(":/buttons/connect.png");
inline const QString kButtonDisconnect = QStringLiteral(":/buttons/disconnect.png");
inline const QString kButtonSend = QStringLiteral(":/buttons/send.png");
// Symbol buttons.
inline const QString kButtonBack = QStringLiteral(":/buttons/back.png");
inline const QString kButtonAdd = QStringLiteral(":/buttons/add.png");
inline const QString kButtonRemove = QStringLiteral(":/buttons/remove.png");
inline const QString kButtonTextColor = QStringLiteral(":/buttons/text_color.png");
inline const QString kButtonInfo = QStringLiteral(":/buttons/info.png");

// Chat button pictures: the resting bubble and the orange alert bubble.
inline const QString kChat = QStringLiteral(":/chat/chat.png");
inline const QString kChatAlert = QStringLiteral(":/chat/chat_alert.png");

// Window icons and the info window's emblem.
inline const QString kAppIcon = QStringLiteral(":/icons/app.png");
inline const QString kChatWindowIcon = QStringLiteral(":/icons/chat_window.png");
inline const QString kInfoWindowIcon = QStringLiteral(":/icons/info_window.png");
inline const QString kEmblem = QStringLiteral(":/icons/emblem.png");

// Soldier-class icons; the path rule lives with the classes (classIconPath).
inline const QString kClassCommander = QStringLiteral(":/classes/CMD.png");
inline const QString kClassRifle = QStringLiteral(":/classes/RFL.png");
inline const QString kClassSemiAuto = QStringLiteral(":/classes/SAR.png");
inline const QString kClassSMG = QStringLiteral(":/classes/SMG.png");
inline const QString kClassMG = QStringLiteral(":/classes/MG.png");
inline const QString kClassSniper = QStringLiteral(":/classes/SNP.png");
inline const QString kClassAT = QStringLiteral(":/classes/AT.png");
inline const QString kClassSatchel = QStringLiteral(":/classes/ENG.png");
inline const QString kClassTankDriver = QStringLiteral(":/classes/TD.png");
inline const QString kClassTankCommander = QStringLiteral(":/classes/TC.png");

// The click of the tool tray.
inline const QString kClickSound = QStringLiteral(":/sound/click.wav");

// Board pictures, one per catalogue entry.
inline const QString kMapArad = QStringLiteral(":/maps/arad.jpg");
inline const QString kMapBaksanValley = QStringLiteral(":/maps/baksan_valley.jpg");
inline const QString kMapBarashka = QStringLiteral(":/maps/barashka.jpg");
inline const QString kMapBasovka = QStringLiteral(":/maps/basovka.jpg");
inline const QString kMapBondarevo = QStringLiteral(":/maps/bondarevo.jpg");
inline const QString kMapHedgehog = QStringLiteral(":/maps/hedgehog.jpg");
inline const QString kMapKonigsPlatz = QStringLiteral(":/maps/konigsplatz.jpg");
inline const QString kMapKrasnyiOktyabr = QStringLiteral(":/maps/krasnyi_oktyabr.jpg");
inline const QString kMapKaukasus = QStringLiteral(":/maps/kaukasus.jpg");
inline const QString kMapLyesKrovy = QStringLiteral(":/maps/lyeskrovy.jpg");
inline const QString kMapOdessa = QStringLiteral(":/maps/odessa.jpg");
inline const QString kMapOgledow = QStringLiteral(":/maps/ogledow.jpg");
inline const QString kMapRakowice = QStringLiteral(":/maps/rakowice.jpg");
inline const QString kMapStalingradKessel = QStringLiteral(":/maps/stalingrad_kessel.jpg");
inline const QString kMapBlackDayJuly = QStringLiteral(":/maps/black_day_july_b1.jpg");
inline const QString kMapOrel = QStringLiteral(":/maps/orel.jpg");
inline const QString kMapBlank = QStringLiteral(":/maps/blank.jpg");
inline const QString kMapNoLevel = QStringLiteral(":/maps/no_level.jpg");

// Every path above, once.
inline QStringList allResources() {
    return {
        kSkinTopLeft,
        kSkinTopRight,
        kSkinBottomLeft,
        kSkinBottomRight,
        kSkinSide,
        kSkinTopBottom,
        kTrayLeft,
        kTrayMiddle,
        kTrayRight,
        kSlideBar,
        kSlider,
        kEraser,
        kMarkerAttack,
        kMarkerAttackMask,
        kMarkerDefend,
        kMarkerDefendMask,
        kButtonSave,
        kButtonLoad,
        kButtonClear,
        kButtonJoin,
        kButtonHost,
        kButtonStart,
        kButtonConnect,
        kButtonDisconnect,
        kButtonSend,
        kButtonBack,
        kButtonAdd,
        kButtonRemove,
        kButtonTextColor,
        kButtonInfo,
        kChat,
        kChatAlert,
        kAppIcon,
        kChatWindowIcon,
        kInfoWindowIcon,
        kEmblem,
        kClassCommander,
        kClassRifle,
        kClassSemiAuto,
        kClassSMG,
        kClassMG,
        kClassSniper,
        kClassAT,
        kClassSatchel,
        kClassTankDriver,
        kClassTankCommander,
        kClickSound,
        kMapArad,
        kMapBaksanValley,
        kMapBarashka,
        kMapBasovka,
        kMapBondarevo,
        kMapHedgehog,
        kMapKonigsPlatz,
        kMapKrasnyiOktyabr,
        kMapKaukasus,
        kMapLyesKrovy,
        kMapOdessa,
        kMapOgledow,
        kMapRakowice,
        kMapStalingradKessel,
        kMapBlackDayJuly,
        kMapOrel,
        kMapBlank,
        kMapNoLevel,
    };
}

} // namespace kelvarn::assets
