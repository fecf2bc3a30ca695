/*
 * Serves a session's view queries from plain public fields a test can set, and turns each handler
 * call into one line of text in calls. A test then checks with called() that an exact line was
 * recorded. Status, visibility and flag calls only set fields. ApplyMap and ApplyZoom both record
 * a line and update the field their query reads back, so a later mapText or zoomText returns the
 * applied value.
 */
#pragma once

#include "session/session.h"

#include <QStringList>

namespace kelvarn::test {

// A SessionView with plain fields for the control texts, that records every
// call of the other subsystems' handlers as one line of text.
class RecordingView final : public SessionView {
public:
    QString user = QStringLiteral("Ann");
    QString hostPort = QStringLiteral("49278");
    QString address = QStringLiteral("127.0.0.1");
    // The default join port equals the default host port, so a host and a client built from
    // defaults meet on the same port.
    QString joinPort = QStringLiteral("49278");
    QString map = QStringLiteral("Odessa");
    QString zoom = QStringLiteral("1x");
    QString status;
    bool hostOnlyShown = true, connectShown = true, hostStartShown = true;
    bool drawing = false;
    QList<Box> flagged;
    QStringList calls;

    QString userName() const override { return user; }
    QString hostPortText() const override { return hostPort; }
    QString joinAddress() const override { return address; }
    QString joinPortText() const override { return joinPort; }
    QString mapText() const override { return map; }
    QString zoomText() const override { return zoom; }
    // The second argument is dropped; only the latest text is kept.
    void showStatus(const QString& t, std::uint32_t) override { status = t; }
    void showHostOnlyControls(bool s) override { hostOnlyShown = s; }
    void showConnectButton(bool s) override { connectShown = s; }
    void showHostStartButton(bool s) override { hostStartShown = s; }
    // Flagged boxes accumulate in call order, repeats included.
    void flagBox(Box b) override { flagged << b; }
    void focusUserName() override { calls << "focusUserName"; }
    void focusHostPort() override { calls << "focusHostPort"; }
    void AddPeerUser(const QByteArray& p, int slot) override {
        // A packet "Ann" at slot 2 is recorded as "AddPeerUser Ann 2".
        calls << QStringLiteral("AddPeerUser %1 %2").arg(QString::fromLatin1(p)).arg(slot);
    }
    void ApplyUserList(const QByteArray& p) override {
        calls << "ApplyUserList " + QString::fromLatin1(p);
    }
    void RemovePeerUser(int s) override { calls << QStringLiteral("RemovePeerUser %1").arg(s); }
    void ApplyUserColor(const QByteArray& p) override {
        calls << "ApplyUserColor " + QString::fromLatin1(p);
    }
    void ApplyUserClass(const QByteArray& p) override {
        calls << "ApplyUserClass " + QString::fromLatin1(p);
    }
    void ResetRosterWithHost(const QString& n) override { calls << "ResetRosterWithHost " + n; }
    void EmptyRoster() override { calls << "EmptyRoster"; }
    void SplitAndHandleItems(const QByteArray& p, int slot) override {
        calls << QStringLiteral("Items %1 %2").arg(QString::fromLatin1(p)).arg(slot);
    }
    void SplitAndHandleLock(const QByteArray& p, int slot) override {
        calls << QStringLiteral("Lock %1 %2").arg(QString::fromLatin1(p)).arg(slot);
    }
    void ApplyMap(const QString& n) override {
        calls << "ApplyMap " + n;
        map = n;
    }
    void ApplyZoom(int f) override {
        calls << QStringLiteral("ApplyZoom %1").arg(f);
        // A factor of 2 makes the zoom text "2x", the same form as the default "1x".
        zoom = QString::number(f) + 'x';
    }
    void ApplyChatLine(const QString& t) override { calls << "Chat " + t; }
    void ClearFromHost() override { calls << "Clear"; }
    bool isDrawing() const override { return drawing; }
    void peerLeft(int slot) override { calls << QStringLiteral("peerLeft %1").arg(slot); }

    // Only a whole, exact line matches; a prefix does not.
    bool called(const QString& line) const { return calls.contains(line); }
};

} // namespace kelvarn::test
