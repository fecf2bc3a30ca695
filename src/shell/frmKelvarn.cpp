/*
 * Builds the main window. It creates the session, roster, chat, address discovery, board, board
 * view, class palette, map selection and saved boards, then connects them in wireSession,
 * wireControls and wireBoard. Session signals carry received data to the subsystem that applies
 * it, and board and map changes flow back to the session for newcomers. The button handlers mostly
 * forward to those objects. LayoutMainWindow places frames and skin pieces from a layout computed
 * in twips from the client size and the board's size. m_pickingMap and m_dataErrorOpen hold off a
 * second layout or error box while a call that lets events run is under way.
 */
#include "shell/frmKelvarn.h"

#include "board/board.h"
#include "board/board_view.h"
#include "board/class_palette.h"
#include "board/tools.h"
#include "chat/chat.h"
#include "chat/chat_window.h"
#include "common/assets.h"
#include "common/classes.h"
#include "common/platform.h"
#include "common/program.h"
#include "common/prompts.h"
#include "common/units.h"
#include "maps/catalogue.h"
#include "maps/map_selection.h"
#include "maps/saved_boards.h"
#include "roster/names.h"
#include "roster/roster.h"
#include "roster/roster_grid.h"
#include "shell/address_discovery.h"
#include "shell/frmInfo.h"
#include "shell/layout.h"
#include "shell/session_words.h"
#include "widgets/placement.h"
#include "widgets/widgets.h"
#include "wire/messages.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QWindow>

namespace kelvarn {

namespace {
// kBoxColour is the normal background that typing restores to a box, and kFlagColour marks the
// boxes a failure points at.
constexpr std::uint32_t kBoxColour = 0x00CBD3DE;
constexpr std::uint32_t kFlagColour = 0x000080FF;
// Serves both as the first size and as the smallest size the window can take.
constexpr QSize kClientSize(863, 717);

// A name the catalogue does not know gives a null image rather than an error.
QImage mapPicture(const QString& name) {
    return catalogueMap(name).value_or(QImage());
}
} // namespace

// Saving and loading work on the board, the map list and the zoom list
// through this.
class MainBoardAccess final : public BoardAccess {
  public:
    // Forwards saving and loading to the board, the view and the map list. The window owns it
    // through m_boardAccess and passes itself in, so it can lay out the whole window after a load.
    MainBoardAccess(frmKelvarn& window, Board& board, BoardView& view, MapSelection& maps)
        : m_window(window), m_board(board), m_view(view), m_maps(maps) {}

    QImage boardPicture() const override { return m_board.picMap().image(); }
    QString mapListText() const override { return m_maps.mapText(); }
    void setMapListText(const QString& name) override { m_maps.setMapText(name); }
    QImage catalogPicture(const QString& name) const override { return mapPicture(name); }
    void loadBoard(const QImage& picture, const QImage& eraseGuide) override {
        m_board.loadPicture(picture, eraseGuide);
    }
    // The window is laid out first, because that resizes fraMap; KeepMapInFrame then works with
    // the new frame size.
    void layoutBoard() override {
        m_window.LayoutMainWindow();
        m_view.KeepMapInFrame();
    }
    void setBoardInputEnabled(bool enabled) override { m_view.setEnabled(enabled); }

  private:
    frmKelvarn& m_window;
    Board& m_board;
    BoardView& m_view;
    MapSelection& m_maps;
};

// The order matters. The session comes before every subsystem, since each one takes it by
// reference. The board, view and maps come before m_boardAccess, which comes before m_saved. The
// wiring runs last, once everything it connects exists.
frmKelvarn::frmKelvarn(Prompts& prompts, Platform& platform, QWidget* parent)
    : QWidget(parent), m_prompts(prompts), m_platform(platform) {
    assets::ensureLoaded();
    setWindowTitle(kProgramName);
    setWindowIcon(QIcon(assets::kAppIcon));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, bgr(0x00808080));
    setPalette(p);
    resize(kClientSize);
    setMinimumSize(kClientSize);

    c = buildMainControls(this);
    m_session = std::make_unique<Session>(this);

    m_roster = new Roster(*m_session, m_prompts, this);
    m_roster->setUserNameSource([this] { return c.txtUser->text(); });
    // The grid takes the place of the grdUsers placeholder, with its geometry and its place in the
    // stacking order. The placeholder is then deleted and c.grdUsers points at the grid, so later
    // code that reaches c.grdUsers gets the real one.
    auto* grid = new RosterGrid(*m_roster, c.fraRtMenu);
    grid->setGeometry(c.grdUsers->geometry());
    grid->stackUnder(c.grdUsers);
    delete c.grdUsers;
    c.grdUsers = grid;
    c.txtUser->setValidator(new RosterNameValidator(c.txtUser));

    m_chat = new Chat(*m_session, this);
    m_chat->setUserNameSource([this] { return c.txtUser->text(); });
    m_chatWindow = new ChatWindowHost(*m_chat, this);

    m_address = new AddressDiscovery(m_platform, this);

    m_board = new Board(*m_session, this);
    m_board->setPrompts(&m_prompts);
    m_board->setPlatform(&m_platform);
    m_board->setMarkerPictures(Tool::Attack, QImage(assets::kMarkerAttack),
                               QImage(assets::kMarkerAttackMask));
    m_board->setMarkerPictures(Tool::Defend, QImage(assets::kMarkerDefend),
                               QImage(assets::kMarkerDefendMask));
    m_boardView = new BoardView(*m_board, c.fraMap);
    m_palette = new ClassPalette(this);
    m_maps = new MapSelection(*m_board, *m_session, m_prompts, &mapPicture, this);
    m_boardAccess = std::make_unique<MainBoardAccess>(*this, *m_board, *m_boardView, *m_maps);
    m_saved = std::make_unique<SavedBoards>(*m_boardAccess, m_prompts, m_platform);
    wireSession();
    wireControls();
    wireBoard();
}

frmKelvarn::~frmKelvarn() = default;

void frmKelvarn::wireSession() {
    Session* s = m_session.get();
    connect(s, &Session::stateChanged, this, &frmKelvarn::showSessionState);
    connect(s, &Session::failed, this, &frmKelvarn::showFailure);

    // What the session received, to the subsystem that applies it.
    connect(s, &Session::hostingStarted, m_roster, &Roster::resetWithHostRow);
    connect(s, &Session::rosterEmptied, m_roster, &Roster::clearRows);
    connect(s, &Session::peerNamed, m_roster, &Roster::AddPeerUser);
    connect(s, &Session::peerNameCompleted, m_roster, &Roster::CompletePeerName);
    // The board first: a leaver that held the lock frees it before the roster
    // announcement lets events run.
    connect(s, &Session::peerLeft, m_board, &Board::peerLeft);
    // Both slots are on one signal and Qt calls them in the order they were connected, which keeps
    // the board ahead of the roster.
    connect(s, &Session::peerLeft, m_roster, &Roster::RemovePeerUser);
    connect(s, &Session::userListReceived, m_roster, &Roster::ApplyUserList);
    connect(s, &Session::userColorReceived, m_roster, &Roster::ApplyUserColor);
    connect(s, &Session::userClassReceived, m_roster, &Roster::ApplyUserClass);
    connect(s, &Session::itemReceived, m_board,
            [this](const wire::BoardItem& item) { m_board->RenderBoardItem(item); });
    connect(s, &Session::lockReceived, m_board, &Board::ApplyLock);
    connect(s, &Session::mapReceived, m_maps, &MapSelection::ApplyMap);
    connect(s, &Session::zoomReceived, m_board, &Board::ApplyZoom);
    connect(s, &Session::clearReceived, m_board, &Board::clear);
    connect(s, &Session::chatReceived, m_chat, &Chat::ApplyChatLine);
    connect(s, &Session::chatRestReceived, m_chat, &Chat::ApplyChatRest);
    connect(s, &Session::rejoined, m_chat, &Chat::expectRepeatedHistory);
    // A second connection to itemReceived, made after the board's, so the chat sees board traffic
    // only after the item has been drawn.
    connect(s, &Session::itemReceived, m_chat, &Chat::boardTraffic);

    // What the session tells newcomers and compares welcomes with.
    connect(m_maps, &MapSelection::mapTextChanged, s, &Session::setBoardMap);
    connect(m_board, &Board::zoomChanged, s, &Session::setBoardZoom);
    connect(m_board, &Board::lockChanged, s, &Session::setBoardLocked);
    // The story of the board starts again wherever the board was wiped.
    connect(m_board, &Board::wiped, s, &Session::resetStory);
    // zoomChanged reports only later changes, so the session is given the starting zoom here.
    s->setBoardZoom(m_board->zoomFactor());
    s->setOwnStrokeQuery([this] { return m_board->lockRequested(); });
}

void frmKelvarn::showSessionState(ConnectionState state) {
    QPalette p = c.lblStatus->palette();
    p.setColor(QPalette::WindowText, bgr(statusColour(state)));
    c.lblStatus->setPalette(p);
    // The host's note about a full story takes a second line, in smaller type.
    const QString caption = statusCaption(state, m_session->storyFull());
    const bool note = caption.contains('\n');
    c.lblStatus->setFont(verdana(note ? 7.5 : 9, true));
    c.lblStatus->setText(caption);
    c.lblStatus->setToolTip(note ? QStringLiteral("The board holds more than the host keeps "
                                                  "for players who join late: they see only "
                                                  "part of it until the board is cleared.")
                                 : QString());
    // A client sees none of the host's controls, also while it reconnects;
    // Connect gives way to Disconnect while joining, joined or reconnecting,
    // Start Host to Stop while hosting.
    const bool client =
        state == ConnectionState::Connected || state == ConnectionState::Reconnecting;
    const bool joining = client || state == ConnectionState::Waiting;
    for (QWidget* w :
         std::initializer_list<QWidget*>{c.cboZoom, c.cboMap, c.imgClear, c.imgLoad, c.fraClasses,
                                         c.imgPlayerAdd, c.imgPlayerRemove})
        w->setVisible(!client);
    c.imgConnect->setVisible(!joining);
    c.imgClientDisconnect->setVisible(joining);
    // Start Host shows in every state except HostReady, where Stop takes its place.
    c.imgHostStart->setVisible(state != ConnectionState::HostReady);
    c.imgHostDisconnect->setVisible(state == ConnectionState::HostReady);
}

// Maps a FormBox to its input box. The return after the switch covers a value outside the
// enumeration by falling back to the user name box.
QWidget* frmKelvarn::box(FormBox box) const {
    switch (box) {
    case FormBox::UserName:
        return c.txtUser;
    case FormBox::HostPort:
        return c.txtHostPort;
    case FormBox::JoinAddress:
        return c.txtJoinIP;
    case FormBox::JoinPort:
        return c.txtPort;
    }
    return c.txtUser;
}

void frmKelvarn::showFailure(const SessionFailure& failure) {
    const FailureWords words = wordsFor(failure);
    // One box about an unknown packet at a time: a peer speaking another
    // dialect must not bury the window under messages.
    if (words.unknownPacket && m_dataErrorOpen)
        return;
    // The flag is set before the message, since the message may let events run and another
    // unknown-packet failure may arrive meanwhile. It is cleared once the box has been answered.
    if (words.unknownPacket)
        m_dataErrorOpen = true;
    m_prompts.message(words.title, words.text,
                      words.critical ? Prompts::Icon::Critical : Prompts::Icon::None);
    if (words.unknownPacket)
        m_dataErrorOpen = false;
    // The flagged colour stays until the user types in the box; see the textChanged connections in
    // wireControls.
    for (FormBox b : words.flagged)
        setBoxColour(box(b), kFlagColour);
    if (words.focus)
        box(*words.focus)->setFocus();
}

void frmKelvarn::wireBoard() {
    Board* b = m_board;
    // During a map pick, cboMap_Click lays the window out itself once the pick has been announced,
    // so this handler skips the layout.
    connect(b, &Board::boardResized, this, [this] {
        if (m_pickingMap)
            return; // laid out once the pick has been announced
        LayoutMainWindow();
        m_boardView->KeepMapInFrame();
    });
    connect(b, &Board::lockChanged, this,
            [this] { c.shpBorder->setOutline(m_board->borderColour()); });
    connect(b, &Board::toolSelected, this,
            [this](Tool, int left) { c.imgSlider->move(twips(left), c.imgSlider->y()); });
    connect(b, &Board::toolColourChanged, this, [this](Tool tool) { showTool(int(tool)); });
    connect(b, &Board::zoomChanged, this, [this](int factor) {
        if (m_pickingMap)
            return; // shown once the pick has been announced
        // The list's signals are blocked while the program sets it, so this change is not taken as
        // a pick.
        const QSignalBlocker block(c.cboZoom);
        c.cboZoom->setCurrentText(wire::zoomText(factor));
    });

    connect(c.cboZoom, &DropDownList::picked, this, &frmKelvarn::cboZoom_Click);
    connect(c.imgClear, &PictureButton::clicked, this, [this] { imgClear_Click(); });
    connect(c.imgSave, &PictureButton::clicked, this, [this] { imgSave_Click(); });
    connect(c.imgLoad, &PictureButton::clicked, this, [this] { imgLoad_Click(); });
    connect(m_roster, &Roster::toolColorChosen, b, &Board::applyColourToSelectedTool);

    connect(m_maps, &MapSelection::mapTextChanged, this, [this](const QString& name) {
        const QSignalBlocker block(c.cboMap);
        c.cboMap->setEditText(name);
    });
    // Only an entry picked from the drop-down selects a map; typing in the
    // box, Enter and completion apply nothing, and once the box is left it
    // shows the board's map again.
    connect(c.cboMap, &DropDownList::picked, this, &frmKelvarn::cboMap_Click);
    // Leaving the box, or pressing Enter, throws away whatever was typed and shows the board's map
    // again.
    connect(c.cboMap->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        const QSignalBlocker block(c.cboMap);
        c.cboMap->setEditText(m_maps->mapText());
    });

    // Each class icon is registered under its class code, in the order of kSoldierClasses.
    for (std::size_t i = 0; i < kSoldierClasses.size(); ++i)
        m_palette->addIcon(c.classIcons[i], QLatin1String(kSoldierClasses[i].code));

    // The tools take their clicks on release, like every picture button.
    for (QLabel* tool : {c.picColor, c.picAttack, c.picDefend, c.picEraser})
        tool->installEventFilter(this);
    // Paints every tool's swatch and picture once at start-up, from Pen through Eraser.
    for (int t = 0; t <= int(Tool::Eraser); ++t)
        showTool(t);
    c.imgSlider->move(twips(m_board->indicatorPosition()), c.imgSlider->y());
}

// The pen shows only its colour, and the two markers show their colour and their current picture
// from the board. The eraser always shows white with a fixed 18 by 18 picture.
void frmKelvarn::showTool(int tool) {
    const auto colourSwatch = [](QLabel* l, std::uint32_t colour) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, bgr(colour));
        l->setPalette(p);
    };
    switch (Tool(tool)) {
    case Tool::Pen:
        colourSwatch(c.picColor, m_board->toolColour(Tool::Pen));
        break;
    case Tool::Attack:
    case Tool::Defend: {
        QLabel* l = Tool(tool) == Tool::Attack ? c.picAttack : c.picDefend;
        colourSwatch(l, m_board->toolColour(Tool(tool)));
        l->setPixmap(QPixmap::fromImage(m_board->toolPicture(Tool(tool))));
        break;
    }
    case Tool::Eraser:
        colourSwatch(c.picEraser, 0x00FFFFFF);
        c.picEraser->setPixmap(loadPicture(assets::kEraser, QSize(18, 18)));
        break;
    }
}

void frmKelvarn::wireControls() {
    connect(c.imgHost, &PictureButton::clicked, this, [this] { imgHost_Click(); });
    connect(c.imgBackHost, &PictureButton::clicked, this, [this] { imgBackHost_Click(); });
    connect(c.imgJoin, &PictureButton::clicked, this, [this] { imgJoin_Click(); });
    connect(c.imgBackJoin, &PictureButton::clicked, this, [this] { imgBackJoin_Click(); });
    connect(c.imgHostStart, &PictureButton::clicked, this, [this] { imgHostStart_Click(); });
    connect(c.imgConnect, &PictureButton::clicked, this, [this] { imgConnect_Click(); });
    connect(c.imgClientDisconnect, &PictureButton::clicked, this,
            [this] { imgClientDisconnect_Click(); });
    connect(c.imgHostDisconnect, &PictureButton::clicked, this,
            [this] { imgHostDisconnect_Click(); });
    connect(c.imgInfo, &PictureButton::clicked, this, [this] { imgInfo_Click(); });

    // Roster editing.
    connect(c.imgPlayerAdd, &PictureButton::clicked, this, [this] { imgPlayerAdd_Click(); });
    connect(c.imgPlayerRemove, &PictureButton::clicked, this, [this] { imgPlayerRemove_Click(); });
    connect(m_roster, &Roster::peerRemovalRequested, m_session.get(), &Session::RemovePeer);
    // Like the tools, it acts on the release, wherever the pointer is then.
    connect(c.imgText, &PictureButton::released, this, &frmKelvarn::imgText_MouseUp);

    // Chat.
    connect(c.imgChat, &PictureButton::clicked, this, [this] { imgChat_Click(); });
    connect(m_chat, &Chat::alertChanged, this, [this](bool alert) {
        c.imgChat->setPicture(alert ? assets::kChatAlert : assets::kChat);
    });

    // Address discovery: only the user's pick starts a lookup, not the
    // program setting the selector.
    connect(m_address, &AddressDiscovery::addressChanged, c.txtIP, &QLineEdit::setText);
    // textEdited fires only on the user's own typing, not on setText, so an address that arrives
    // from a lookup does not count as the user taking the box.
    connect(c.txtIP, &QLineEdit::textEdited, m_address, &AddressDiscovery::userTyped);
    connect(m_address, &AddressDiscovery::selectorChanged, this, [this](const QString& item) {
        const QSignalBlocker block(c.cboIP);
        c.cboIP->setCurrentText(item);
    });
    // The item's text is the mode, so picking "External IP" starts a lookup. selectorChanged sets
    // the list with its signals blocked, which is why the start-up lookup starts no second lookup.
    connect(c.cboIP, &DropDownList::picked, m_address, &AddressDiscovery::ShowOwnAddress);

    // Typing into a flagged box takes the flag away at once.
    for (QLineEdit* box : {c.txtIP, c.txtPort, c.txtUser, c.txtJoinIP})
        connect(box, &QLineEdit::textChanged, this, [this, box] { setBoxColour(box, kBoxColour); });
    c.txtJoinIP->installEventFilter(this);
}

// Tool releases are passed on to the label after the board has acted on them; only Enter in
// txtJoinIP is consumed here.
bool frmKelvarn::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(e)->button();
        // A tool acts on the release of a press on it, wherever the pointer
        // is by then.
        if (watched == c.picColor)
            m_board->toolReleased(Tool::Pen, button);
        else if (watched == c.picAttack)
            m_board->toolReleased(Tool::Attack, button);
        else if (watched == c.picDefend)
            m_board->toolReleased(Tool::Defend, button);
        else if (watched == c.picEraser)
            m_board->toolReleased(Tool::Eraser, button);
    }
    if (watched == c.txtJoinIP && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        // Enter connects only while Connect is shown in the join panel, that is, when not already
        // joining. The key is consumed either way, so the box does nothing more with it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (c.imgConnect->isVisibleTo(c.fraJoin))
                imgConnect_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Both Base and Window are set, so the colour shows whichever of the two roles the box paints its
// background with.
void frmKelvarn::setBoxColour(QWidget* box, std::uint32_t colour) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, bgr(colour));
    p.setColor(QPalette::Window, bgr(colour));
    box->setPalette(p);
}

// ---------------------------------------------------------------- start-up

void frmKelvarn::Form_Load() {
    // The list is filled before the first map is applied, and the start-up lookup runs last; its
    // result also sets the selector.
    c.cboMap->addItems(mapListNames());
    m_maps->ApplyMap(QStringLiteral("Odessa"));
    m_saved->createFolders();
    m_address->ShowOwnAddress(QStringLiteral("Form Load"));
}

// ---------------------------------------------------------------- panels

void frmKelvarn::imgHost_Click() {
    c.fraHost->show();
}
void frmKelvarn::imgBackHost_Click() {
    c.fraHost->hide();
}

void frmKelvarn::imgJoin_Click() {
    // Without a user name the join panel stays closed and the focus goes to the name box.
    if (c.txtUser->text().isEmpty()) {
        m_prompts.message(kProgramName, QStringLiteral("You must enter a username."));
        c.txtUser->setFocus();
        return;
    }
    c.fraJoin->show();
    c.txtJoinIP->setFocus();
}

void frmKelvarn::imgBackJoin_Click() {
    c.fraJoin->hide();
    c.fraUsername->show();
}

void frmKelvarn::imgHostStart_Click() {
    m_session->StartHost(sessionForm());
}
void frmKelvarn::imgConnect_Click() {
    m_session->Connect(sessionForm());
}
void frmKelvarn::imgClientDisconnect_Click() {
    m_session->DisconnectAll();
}
void frmKelvarn::imgHostDisconnect_Click() {
    m_session->DisconnectAll();
}

void frmKelvarn::imgInfo_Click() {
    // One info window however often the button is clicked. It belongs to
    // this window and opens centred over it, kept on the screen.
    if (!m_info) {
        m_info = new frmInfo(m_platform, this);
        // Centred over the window's frame, or over the screen while the window is hidden, then
        // moved so that it lies wholly inside the screen's available area.
        const QRect over =
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, m_info->size(),
                                isVisible() ? frameGeometry() : screen()->availableGeometry());
        m_info->setGeometry(keptInside(over, screen()->availableGeometry()));
    }
    m_info->show();
    m_info->raise();
    m_info->activateWindow();
}

// ---------------------------------------------------------------- session

SessionForm frmKelvarn::sessionForm() const {
    return SessionForm{c.txtUser->text(), c.txtHostPort->text(), c.txtJoinIP->text(),
                       c.txtPort->text()};
}

// ---------------------------------------------------------------- board

void frmKelvarn::cboMap_Click(const QString& name) {
    // The picture first, then "M:" to every peer (letting events run), and
    // only then the layout and "1x": the window settles after the announcement.
    m_pickingMap = true;
    // pickMap lets events run, and the window may be destroyed meanwhile; when that happens
    // nothing here may be touched, not even m_pickingMap.
    QPointer<frmKelvarn> alive(this);
    const bool picked = m_maps->pickMap(name);
    if (!alive)
        return;
    m_pickingMap = false;
    if (!picked) {
        // The list keeps showing the current map.
        const QSignalBlocker block(c.cboMap);
        c.cboMap->setEditText(m_maps->mapText());
        return;
    }
    // Done only after the pick has been announced. The zoom list shows 1x because a newly picked
    // map starts unzoomed.
    LayoutMainWindow();
    m_boardView->KeepMapInFrame();
    const QSignalBlocker block(c.cboZoom);
    c.cboZoom->setCurrentText(wire::zoomText(1));
}

void frmKelvarn::cboZoom_Click(const QString& text) {
    m_board->zoomTo(text);
    // A refused zoom leaves the board as it was; the list shows what holds.
    const QSignalBlocker block(c.cboZoom);
    // The list is set from the board's factor rather than from the text picked, so a refused zoom
    // shows the zoom that still holds.
    c.cboZoom->setCurrentText(wire::zoomText(m_board->zoomFactor()));
}

void frmKelvarn::imgClear_Click() {
    m_board->clear();
}

void frmKelvarn::imgSave_Click() {
    m_saved->save();
}
void frmKelvarn::imgLoad_Click() {
    m_saved->load();
}

// ---------------------------------------------------------------- roster

void frmKelvarn::imgPlayerAdd_Click() {
    m_roster->addBot();
}
void frmKelvarn::imgPlayerRemove_Click() {
    m_roster->removeCurrentRow();
}

void frmKelvarn::imgText_MouseUp(Qt::MouseButton button) {
    // A left release steps the user's text colour and a right release the grid's; any other button
    // does nothing.
    if (button == Qt::LeftButton)
        m_roster->stepTextColor();
    else if (button == Qt::RightButton)
        m_roster->stepGridTextColor();
}

// ---------------------------------------------------------------- window

void frmKelvarn::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    LayoutMainWindow();
}

void frmKelvarn::LayoutMainWindow() {
    // A minimized window keeps its old layout, and the next resizeEvent lays it out again.
    if (isMinimized())
        return;
    // The layout works in twips; its results go back to pixels through twips() and twipsRect,
    // while setEnds takes twips as they are.
    const QSize client(toTwips(width()), toTwips(height()));
    const QSize boardPixels = m_board->picMap().size();
    const QSize board(toTwips(boardPixels.width()), toTwips(boardPixels.height()));
    const MainLayout l = kelvarn::LayoutMainWindow(client, board);
    const auto px = [](const QRect& r) { return twipsRect(r.x(), r.y(), r.width(), r.height()); };

    // The right menu keeps its position and width and takes only its height from the layout; it is
    // then moved to the layout's left edge at its own height.
    c.fraRtMenu->setGeometry(c.fraRtMenu->x(), c.fraRtMenu->y(), c.fraRtMenu->width(),
                             twips(l.rtMenuHeight));
    c.fraRtMenu->move(twips(l.rtMenuLeft), c.fraRtMenu->y());
    c.imgUIBottomRt->setGeometry(px(l.uiBottomRt));
    c.imgUIBottomL->setGeometry(px(l.uiBottomL));
    c.imgUILeft->setGeometry(px(l.uiLeft));
    c.imgUIRight->setGeometry(px(l.uiRight));
    c.imgUIBottom->setGeometry(px(l.uiBottom));
    c.imgUITopBar->setGeometry(px(l.uiTopBar));
    c.imgUITopRt->setGeometry(px(l.uiTopRt));
    c.shpRtMenuLn->setEnds(2325, 3270, 2325, l.rtMenuLnBottom);
    c.Line4->setEnds(0, 15, l.line4Right, 15);
    c.fraMap->resize(twips(l.mapFrame.width()), twips(l.mapFrame.height()));
    c.shpBorder->resize(twips(l.border.width()), twips(l.border.height()));
    c.fraTray->setGeometry(c.fraTray->x(), twips(l.trayTop), twips(l.trayWidth),
                           c.fraTray->height());
    c.imgUITrayBar->resize(twips(l.trayBarWidth), c.imgUITrayBar->height());
    c.imgUITrayRt->move(twips(l.trayRtLeft), c.imgUITrayRt->y());
    c.fraTrayBtns->move(twips(l.trayBtnsLeft), c.fraTrayBtns->y());
    c.lblVersion->move(twips(l.version.x()), twips(l.version.y()));
    c.imgInfo->setResting(twipsPoint(l.info.x(), l.info.y()));
}

bool frmKelvarn::isBareBackground(QPoint p) const {
    // Pictures, labels and lines let presses through to the window, so the
    // window cannot tell from the event alone where it was pressed: anything
    // shown at the point, pressable or not, is not the background.
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (const QWidget* w : children) {
        if (w->isWindow() || !w->isVisibleTo(this))
            continue;
        if (QRect(w->mapTo(this, QPoint(0, 0)), w->size()).contains(p))
            return false;
    }
    // A point outside the window's own rectangle is never background, even when no child covers
    // it.
    return rect().contains(p);
}

void frmKelvarn::mousePressEvent(QMouseEvent* e) {
    // The bare background moves the window, as a caption would.
    if (e->button() == Qt::LeftButton && windowHandle() &&
        isBareBackground(e->position().toPoint()))
        windowHandle()->startSystemMove();
}

void frmKelvarn::closeEvent(QCloseEvent* e) {
    // Form_Unload runs before the close goes through, so the session is disconnected and the chat
    // window closed first.
    Form_Unload();
    QWidget::closeEvent(e);
}

void frmKelvarn::Form_Unload() {
    // Only a host or a client has connections to drop.
    if (m_session->role() != Role::None)
        m_session->DisconnectAll();
    m_chatWindow->closeWindow();
}

void frmKelvarn::imgChat_Click() {
    m_chatWindow->openWindow();
}

} // namespace kelvarn

// Stays null until the info button has been clicked once.
kelvarn::frmInfo* kelvarn::frmKelvarn::infoWindow() const {
    return m_info;
}
