#pragma once

// The host under test below the window: a Session with the recorder that
// stands where the main window stands (session_recorder.h) and scripted
// prompts, on ports of the test's own, showing the map a new board starts
// with. The session's own tests join with it as well, as the client under
// test. Where a whole window is needed, Player (player.h) is built the same
// way.

#include "scripted_prompts.h"
#include "session_recorder.h"

#include "session/session.h"

namespace kelvarn::test {

struct SessionUnderTest {
    ScriptedPrompts prompts;
    Session session;
    SessionRecorder view{session, prompts};

    // Hosts on `controlPort` and joins there; draws on `drawPort` either way.
    SessionUnderTest(quint16 controlPort, quint16 drawPort) {
        session.setDrawPort(drawPort);
        session.setBoardMap(QStringLiteral("Odessa"));
        view.hostPort = view.joinPort = QString::number(controlPort);
    }
    SessionUnderTest(const SessionUnderTest&) = delete;
    SessionUnderTest& operator=(const SessionUnderTest&) = delete;

    // Start, as the button does with the boxes as they are; true once the
    // session is ready for peers.
    bool startHost() {
        session.StartHost(view.form());
        return session.state() == ConnectionState::HostReady;
    }
    // Connect, as the button does with the boxes as they are.
    void connect() { session.Connect(view.form()); }

    // The board items the session has handed to its window so far.
    int itemsSeen() const { return int(view.calls.filter(QStringLiteral("Item ")).size()); }
};

} // namespace kelvarn::test
