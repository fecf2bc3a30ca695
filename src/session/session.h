#pragma once

#include "session/link.h"
#include "session/slots.h"

#include <QObject>
#include <QString>
#include <cstdint>

namespace kelvarn {

class Prompts;

// The controls the session reads and drives, and the handlers of the other
// subsystems that received packets are routed to. The main window implements
// it; the session includes nothing of the board, roster or chat.
class SessionView {
public:
    enum class Box { UserName, JoinAddress, JoinPort };

    virtual ~SessionView() = default;

    // Texts of the controls.
    virtual QString userName() const = 0;
    virtual QString hostPortText() const = 0;
    virtual QString joinAddress() const = 0;
    virtual QString joinPortText() const = 0;
    virtual QString mapText() const = 0;
    virtual QString zoomText() const = 0;

    // What the session shows.
    virtual void showStatus(const QString& text, std::uint32_t colour) = 0;
    virtual void showHostOnlyControls(bool shown) = 0;
    // Connect shown and Disconnect hidden, or the other way round.
    virtual void showConnectButton(bool shown) = 0;
    // Start Host shown and Stop hidden, or the other way round.
    virtual void showHostStartButton(bool shown) = 0;
    virtual void flagBox(Box box) = 0;
    virtual void focusUserName() = 0;
    virtual void focusHostPort() = 0;

    // Handlers of received packets and session events owned elsewhere.
    virtual void AddPeerUser(const QByteArray& packet, int slot) = 0;
    virtual void ApplyUserList(const QByteArray& packet) = 0;
    virtual void RemovePeerUser(int slot) = 0;
    virtual void ApplyUserColor(const QByteArray& packet) = 0;
    virtual void ApplyUserClass(const QByteArray& packet) = 0;
    virtual void ResetRosterWithHost(const QString& userName) = 0;
    virtual void EmptyRoster() = 0;
    virtual void SplitAndHandleItems(const QByteArray& packet, int slot) = 0;
    virtual void SplitAndHandleLock(const QByteArray& packet, int slot) = 0;
    virtual void ApplyMap(const QString& name) = 0;
    virtual void ApplyZoom(int factor) = 0;
    virtual void ApplyChatLine(const QString& text) = 0;
    virtual void ClearFromHost() = 0;
    // This participant is in the middle of a stroke (holds the drawing lock).
    virtual bool isDrawing() const = 0;
    // A peer's control slot closed, by "D:Disconnect" or a dropped connection.
    virtual void peerLeft(int slot) = 0;
};

// One participant's part in a session: the two channels' socket slots, the
// slot counters and the role; hosting, joining, the control dispatcher, the
// host's forwarding and teardown.
class Session : public QObject, public SessionLink {
    Q_OBJECT
public:
    static constexpr quint16 kDrawPort = 49300;
    static constexpr std::int16_t kMaxSlots = 32767;

    static constexpr std::uint32_t kGreen = 0x0051F04D;
    static constexpr std::uint32_t kTeal = 0x00C0C000;
    static constexpr std::uint32_t kRedOrange = 0x003140F0;

    Session(SessionView& view, Prompts& prompts, QObject* parent = nullptr);

    // Tests run several sessions on one machine; players always use kDrawPort.
    void setDrawPort(quint16 port) { m_drawPort = port; }
    quint16 drawPort() const { return m_drawPort; }

    // User actions.
    void StartHost();
    void Connect();
    void DisconnectAll();
    void ConnectDrawChannel();

    // Handlers of the welcome and of status packets.
    void ApplySessionStatus(const QString& token);
    void ApplyWelcome(const QString& map, const QString& zoomText);

    // SessionLink
    QString role() const override { return strSession; }
    bool isLive() const override;
    void SendToAllPeers(const QByteArray& packet) override;
    void sendToPeers(const QByteArray& packet) override;
    void sendToAllControl(const QByteArray& packet) override;

    QString statusText() const { return m_status; }
    std::int16_t controlSlots() const { return intControlSlots; }
    std::int16_t drawSlots() const { return intDrawSlots; }
    SocketSlots& control() { return tcp1; }
    SocketSlots& drawing() { return tcpDraw; }

signals:
    void roleChanged(const QString& role);

private:
    void tcp1_ConnectionRequest(int slot);
    void tcpDraw_ConnectionRequest(int slot);
    void tcp1_DataArrival(int slot, const QByteArray& packet);
    void tcpDraw_DataArrival(int slot, const QByteArray& packet);
    void tcp1_Dropped(int slot);
    void tcp1_ConnectFailed(int slot, const ErrorInfo& error);
    void tcpDraw_ConnectFailed(int slot, const ErrorInfo& error);

    void PeerLeaving(int slot);
    void forward(SocketSlots& channel, int fromSlot, const QByteArray& packet);
    void setStatus(const QString& text, std::uint32_t colour);
    void setRole(const QString& role);
    void showDataError(char kind);
    // Leaves a client or host role completely before taking another one.
    void leaveRole();

    SessionView& m_view;
    Prompts& m_prompts;
    SocketSlots tcp1;
    SocketSlots tcpDraw;
    std::int16_t intControlSlots = 0;
    std::int16_t intDrawSlots = 0;
    QString strSession;
    QString m_status;
    QString m_connectTarget; // "address:port" of the attempt in progress, for messages
    quint16 m_drawPort = kDrawPort;
    bool m_dataErrorOpen = false;
};

} // namespace kelvarn
