#pragma once

#include "net/channel.h"
#include "session/latecomers.h"
#include "session/link.h"
#include "session/reconnector.h"
#include "wire/messages.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace kelvarn {

// Where a participant stands: idle before the first session, then hosting,
// waiting for a welcome, connected, disconnected, or reconnecting (a client
// lost its host without being told and tries again by itself). The window
// shows it in words and colours of its own.
enum class ConnectionState { Idle, HostReady, Waiting, Connected, Disconnected, Reconnecting };

// The boxes of the user-name, host and join panels, as the user left them.
struct SessionForm {
    QString userName;
    QString hostPort;
    QString joinAddress;
    QString joinPort;
};

// Something the user must be told, as what went wrong: the window says it
// in its own words and highlights the boxes concerned.
struct SessionFailure {
    enum class Kind {
        ReservedPort,         // the host port is the drawing port (`port`)
        AlreadyHosting,       // hosting on the port already listened on
        AlreadyConnected,     // hosting on the port of the session this client is in
        NoUserName,           // hosting without a user name
        BadHostPort,          // the host port box holds no port (`error`)
        PortInUse,            // the host port or the drawing port is taken
        CannotListen,         // any other failure to listen (`error`)
        MissingFields,        // joining with boxes left empty (`missing`)
        NotANumber,           // joining with a port box that holds no number
        BadJoinPort,          // joining with a number that is no port (`error`)
        CannotConnect,        // the host did not take the connection (`target`, `error`)
        NoDrawingAddress,     // the drawing channel has no address to go to
        CannotConnectDrawing, // the host's drawing channel did not take it (`error`)
        UnknownPacket,        // a packet of no known kind (`letter`)
    };
    // The boxes of the join panel that were empty.
    struct Missing {
        bool userName = false;
        bool address = false;
        bool port = false;
    };

    Kind kind = Kind::CannotConnect;
    std::optional<ErrorInfo> error;
    QString target;
    char letter = 0;
    quint16 port = 0;
    Missing missing;
};

// One participant's part in a session: the two channels' socket slots, the
// slot counters and the role; hosting, joining, the control dispatcher, the
// host's forwarding and teardown.
//
// It is the one reader of wire bytes: each packet is parsed here once and
// handed on as a typed signal, which the window connects to the subsystems.
// The subsystems answer through SessionLink.
class Session : public QObject, public SessionLink {
    Q_OBJECT
  public:
    static constexpr quint16 kDrawPort = 49300;
    // The slot counters are signed 16-bit numbers.
    static constexpr int kMaxSlots = std::numeric_limits<std::int16_t>::max();
    // A host that stops sends "S:Disconnected++" and closes both channels;
    // the drawing channel's end may be seen first. A client waits this long
    // for the word before it takes the end for a lost connection.
    static constexpr int kDrawingGoneGraceMs = 1000;

    explicit Session(QObject* parent = nullptr);

    // Tests run several sessions on one machine; players always use kDrawPort.
    void setDrawPort(quint16 port) { m_drawPort = port; }
    quint16 drawPort() const { return m_drawPort; }

    // The board's map and zoom, as the map and zoom lists show them: a
    // newcomer is welcomed with them, and a welcome is compared with them.
    void setBoardMap(const QString& map) { m_boardMap = map; }
    void setBoardZoom(int factor) { m_boardZoom = factor; }
    // Whether somebody draws: a newcomer is told so after its welcome.
    void setBoardLocked(bool locked) { m_boardLocked = locked; }
    QString boardMap() const { return m_boardMap; }
    int boardZoom() const { return m_boardZoom; }

    // Answers whether this participant is in the middle of its own stroke,
    // which a client that leaves then releases first.
    void setOwnStrokeQuery(std::function<bool()> drawing) { m_ownStroke = std::move(drawing); }

    // User actions.
    void StartHost(const SessionForm& form);
    void Connect(const SessionForm& form);
    void DisconnectAll();
    void ConnectDrawChannel();
    // At the host: sends the peer on this control slot away ("S:Disconnected++"),
    // closes its slots, and refuses its address on both channels until
    // hosting stops. Its row goes as if it had left.
    void RemovePeer(int controlSlot);
    // The board was wiped back to its clean map (a clear, a zoom, a map, a
    // loaded board, here or from the host): its story starts again.
    void resetStory();

    // SessionLink
    Role role() const override { return m_role; }
    bool isLive() const override;
    void sendItemToEveryone(const wire::BoardItem& item) override;
    void announceToPeers(const wire::Message& message) override;
    void tellHost(const wire::Message& message) override;

    ConnectionState state() const { return m_state; }
    // The host's story of the board and the chat history, and the replays to
    // newcomers.
    Latecomers& latecomers() { return m_late; }
    // The host's story stopped growing: late joiners see part of the board.
    bool storyFull() const { return m_role == Role::Host && m_late.story().isFull(); }
    Reconnector& reconnector() { return m_reconnect; }
    std::int16_t controlSlots() const { return intControlSlots; }
    std::int16_t drawSlots() const { return intDrawSlots; }
    net::Channel& control() { return tcp1; }
    net::Channel& drawing() { return tcpDraw; }

  signals:
    // The status label and the panels' buttons follow the state.
    void stateChanged(kelvarn::ConnectionState state);
    // The user must be told something.
    void failed(const kelvarn::SessionFailure& failure);

    // Hosting started: the roster holds the host's own row.
    void hostingStarted(const QString& userName);
    // This participant left or stopped the session: the roster empties.
    void rosterEmptied();
    // At the host: the peer in a control slot named itself ("N:").
    void peerNamed(const QString& name, int slot);
    // At the host: the name came in two pieces; this is the whole of it.
    void peerNameCompleted(const QString& name, int slot);
    // At the host: the peer in a control slot left, with "D:Disconnect" or
    // by dropping its connection.
    void peerLeft(int slot);
    // At a client: the roster ("U:"), a row's colour ("R:") and class ("W:").
    void userListReceived(const std::vector<kelvarn::wire::RosterRecord>& rows);
    void userColorReceived(const kelvarn::wire::UserColor& change);
    void userClassReceived(const kelvarn::wire::UserClass& change);

    // A board item from control or drawing slot `slot` (0 at a client: the host).
    void itemReceived(const kelvarn::wire::BoardItem& item, int slot);
    // The drawing lock taken (true) or released, from control slot `slot`. At
    // the end of a session the lock is released locally with slot 0.
    void lockReceived(bool locked, int slot);
    // The host's map, zoom factor and clear, from a packet or the welcome.
    void mapReceived(const QString& name);
    void zoomReceived(int factor);
    void clearReceived();
    // A client that lost its host without a word is in the session again.
    void rejoined();
    // A chat line: at the host from a peer, at a client from the host.
    void chatReceived(const QString& line, int slot);
    // The late rest of the chat line last received from the slot.
    void chatRestReceived(const QString& rest, int slot);

  private:
    void tcp1_ConnectionRequest(int slot);
    void tcpDraw_ConnectionRequest(int slot);
    void tcp1_DataArrival(int slot, const QByteArray& packet);
    void tcp1_DataContinued(int slot, const QByteArray& packet, qsizetype earlier);
    bool acceptedFrom(int slot, char letter) const;
    void tcpDraw_DataArrival(int slot, const QByteArray& packet);
    void tcp1_Dropped(int slot);
    void tcp1_ConnectFailed(int slot, const ErrorInfo& error);
    void tcpDraw_ConnectFailed(int slot, const ErrorInfo& error);

    void ApplySessionStatus(bool connected);
    void ApplyWelcome(const wire::Welcome& welcome);
    void PeerLeaving(int slot);
    void forward(net::Channel& channel, int fromSlot, const QByteArray& packet,
                 std::optional<std::uint64_t> number);
    // Sends on one slot, behind a newcomer's replay where that is running.
    bool sendTo(net::Channel& channel, int slot, const QByteArray& packet,
                std::optional<std::uint64_t> number = std::nullopt);
    // Sends to every connected slot from `first` up but `except` (-1: none),
    // as net::Channel::sendToAll does, but behind the replay of a newcomer
    // whose replay runs; returns whether any slot took it.
    bool sendToAll(net::Channel& channel, const QByteArray& packet, int first, int except = -1,
                   std::optional<std::uint64_t> number = std::nullopt);
    // At the host: an item it drew goes into the story (its number in it, if
    // kept); a clear, zoom or map it sends starts the story again.
    std::optional<std::uint64_t> record(const QByteArray& packet, const wire::BoardItem& item,
                                        int source);
    // A board item from a slot: drawn, kept in the story and passed on.
    void receiveItem(net::Channel& channel, int slot, const QByteArray& packet);
    // The late rest of the chat line last received from the slot.
    void relayChatRest(int slot, const QByteArray& rest);
    // At the host: what its own announcement means for newcomers.
    void noteAnnouncement(const wire::Message& message, const QByteArray& packet);
    void noteStoryFull(bool wasFull);
    void beginReconnecting();
    void tryReconnect();
    void setState(ConnectionState state);
    void fail(SessionFailure::Kind kind, std::optional<ErrorInfo> error = std::nullopt);
    void showDataError(char kind);
    bool ownStroke() const { return m_ownStroke && m_ownStroke(); }

    net::Channel tcp1;
    net::Channel tcpDraw;
    std::int16_t intControlSlots = 0;
    std::int16_t intDrawSlots = 0;
    // `strSession`: the role, and the status label's state.
    Role m_role = Role::None;
    ConnectionState m_state = ConnectionState::Idle;
    // The user name and address of the last Connect: the name goes to the host
    // once it has welcomed this client, the address serves the drawing channel.
    SessionForm m_joined;
    quint16 m_joinedPort = 0;
    QString m_connectTarget; // "address:port" of the attempt in progress, for messages
    QString m_boardMap;
    int m_boardZoom = 1;
    bool m_boardLocked = false;
    quint16 m_drawPort = kDrawPort;
    std::function<bool()> m_ownStroke;
    // At the host: newcomers and what they are sent. The chat line being
    // passed on came from this control slot (0: the host's own).
    Latecomers m_late{tcp1, tcpDraw};
    int m_chatFrom = 0;
    // At a client: trying again after the host went without a word.
    Reconnector m_reconnect;
    // At a client whose drawing connection ended: whether the control
    // channel tells of the end of the session before this runs out.
    QTimer* m_drawingGone = nullptr;
};

} // namespace kelvarn
