#include "board/board.h"

#include "common/events.h"
#include "session/link.h"

// The drawing lock lets one participant at a time draw a stroke. Every board
// keeps it as a DrawLock, changed by this participant's strokes and by the
// host's announcements; the host is the hub that turns a client's request
// into an announcement to all.

namespace kelvarn {

template <typename Change> void Board::changeLock(Change change) {
    const bool before = m_lock.shown();
    change(m_lock);
    if (m_lock.shown() != before)
        emit lockChanged(m_lock.shown());
}

void Board::RequestDrawLock() {
    const Role role = m_link.role();
    if (role == Role::Host) {
        takeLock(DrawLock::kHostItself);
    } else if (role == Role::Client) {
        m_lock.requestSent();
        m_link.tellHost(wire::Lock{true});
        letEventsRun();
    }
    // Outside a session the stroke is drawn on this board alone.
}

void Board::ReleaseDrawLock() {
    const Role role = m_link.role();
    if (role == Role::Host) {
        UnlockBoard();
    } else if (role == Role::Client) {
        m_lock.requestSettled();
        m_link.tellHost(wire::Lock{false});
        letEventsRun();
    }
}

// All three take effect here before the host announces them: the
// announcement lets events run, and whatever those events decide about the
// lock (a release, the end of the session) must stand rather than be
// overwritten when the announcement returns.
void Board::LockBoard() {
    changeLock([](DrawLock& lock) { lock.lock(); });
    if (isHost())
        m_link.announceToPeers(wire::Lock{true});
}

void Board::takeLock(int holder) {
    changeLock([holder](DrawLock& lock) { lock.lockFor(holder); });
    m_link.announceToPeers(wire::Lock{true});
}

void Board::UnlockBoard() {
    const bool client = m_link.role() == Role::Client;
    changeLock([client](DrawLock& lock) {
        lock.unlock();
        // Outside a session there is nobody left to answer a request.
        if (!client)
            lock.requestSettled();
    });
    if (isHost())
        m_link.announceToPeers(wire::Lock{false});
}

void Board::ApplyLock(bool locked, int slot) {
    if (isHost() && slot > 0) {
        // The host arbitrates: a request while somebody holds the lock is
        // not granted, and only the holder's release frees the boards, so
        // that a late request or a stray release cannot lock everybody out
        // or cut somebody else's stroke.
        if (locked ? m_lock.refusesStrokes() : m_lock.holder() != slot)
            return;
        if (locked) {
            takeLock(slot);
            return;
        }
    }
    if (locked)
        LockBoard();
    else
        UnlockBoard();
}

void Board::peerLeft(int slot) {
    if (slot <= 0 || !isHost())
        return;
    if (m_lock.refusesStrokes() && m_lock.holder() == slot)
        UnlockBoard();
}

} // namespace kelvarn
