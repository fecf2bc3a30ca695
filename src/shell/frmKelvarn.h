#pragma once

#include "session/session.h"
#include "shell/main_controls.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace kelvarn {

class AddressDiscovery;
class Chat;
class Platform;
class Prompts;
class Roster;
class frmInfo;

// The main window: owns every control and every subsystem and wires them
// together. It is a switchboard; the work happens in the subsystems.
class frmKelvarn : public QWidget, public SessionView {
    Q_OBJECT
public:
    // Prompts and platform are the seams of dialogs and the outside world; the
    // window does not own them.
    frmKelvarn(Prompts& prompts, Platform& platform, QWidget* parent = nullptr);
    ~frmKelvarn() override;

    Session& session() { return *m_session; }
    Roster& roster() { return *m_roster; }
    Chat& chat() { return *m_chat; }
    AddressDiscovery& addressDiscovery() { return *m_address; }
    MainControls& controls() { return c; }

    // The start-up sequence, run once before the window is shown.
    void Form_Load();

    // SessionView
    QString userName() const override;
    QString hostPortText() const override;
    QString joinAddress() const override;
    QString joinPortText() const override;
    QString mapText() const override;
    QString zoomText() const override;
    void showStatus(const QString& text, std::uint32_t colour) override;
    void showHostOnlyControls(bool shown) override;
    void showConnectButton(bool shown) override;
    void showHostStartButton(bool shown) override;
    void flagBox(Box box) override;
    void focusUserName() override;
    void focusHostPort() override;
    void AddPeerUser(const QByteArray& packet, int slot) override;
    void ApplyUserList(const QByteArray& packet) override;
    void RemovePeerUser(int slot) override;
    void ApplyUserColor(const QByteArray& packet) override;
    void ApplyUserClass(const QByteArray& packet) override;
    void ResetRosterWithHost(const QString& userName) override;
    void EmptyRoster() override;
    void SplitAndHandleItems(const QByteArray& packet, int slot) override;
    void SplitAndHandleLock(const QByteArray& packet, int slot) override;
    void ApplyMap(const QString& name) override;
    void ApplyZoom(int factor) override;
    void ApplyChatLine(const QString& text) override;
    void ClearFromHost() override;
    bool isDrawing() const override;
    void peerLeft(int slot) override;

    // Panel buttons and session actions.
    void imgHost_Click();
    void imgBackHost_Click();
    void imgJoin_Click();
    void imgBackJoin_Click();
    void imgHostStart_Click();
    void imgConnect_Click();
    void imgClientDisconnect_Click();
    void imgHostDisconnect_Click();
    void imgInfo_Click();
    void imgChat_Click();
    frmInfo* infoWindow() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void wireControls();
    void setBoxColour(QWidget* box, std::uint32_t colour);
    void Form_Unload();

    Prompts& m_prompts;
    Platform& m_platform;
    MainControls c;
    std::unique_ptr<Session> m_session;
    Roster* m_roster = nullptr;
    Chat* m_chat = nullptr;
    AddressDiscovery* m_address = nullptr;
    QPointer<frmInfo> m_info;
};

} // namespace kelvarn
