#include "board/board.h"

#include "common/events.h"
#include "session/link.h"

// The drawing lock lets one participant at a time draw a stroke. It is a pair
// of flags on every board, set and cleared by the host's announcements; the
// host is the hub that turns a client's request into an announcement to all.

namespace kelvarn {

namespace {
constexpr int kNoHolder = -1;
constexpr int kHostItself = 0;
} // namespace

void Board::setBorder(bool locked) {
    if (m_borderLocked == locked)
        return;
    m_borderLocked = locked;
    emit lockChanged(locked);
}

void Board::RequestDrawLock() {
    const Role role = m_link.role();
    if (role == Role::Host) {
        m_lockSlot = kHostItself;
        LockBoard();
    } else if (role == Role::Client) {
        // Every request is answered with a release at the button's release,
        // whatever the host announced meanwhile: the host may take this
        // request after another drawer's release, and only this release can
        // then free the boards.
        m_lockRequested = true;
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
        m_lockRequested = false;
        m_link.tellHost(wire::Lock{false});
        letEventsRun();
    }
}

// Both take effect here before the host announces them: the announcement
// lets events run, and whatever those events decide about the lock (a
// release, the end of the session) must stand rather than be overwritten
// when the announcement returns.
void Board::LockBoard() {
    m_boardLocked = true;
    setBorder(true);
    if (isHost())
        m_link.announceToPeers(wire::Lock{true});
}

void Board::UnlockBoard() {
    m_boardLocked = false;
    // A stroke of this participant that the release overtook is over too:
    // otherwise the stale flag would let this participant draw, and release
    // everybody, under somebody else's next lock.
    m_drawing = false;
    m_lockSlot = kNoHolder;
    // Outside a session there is nobody left to answer a request.
    if (m_link.role() != Role::Client)
        m_lockRequested = false;
    setBorder(false);
    if (isHost())
        m_link.announceToPeers(wire::Lock{false});
}

void Board::ApplyLock(bool locked, int slot) {
    if (isHost() && slot > 0) {
        // The host arbitrates: a request while somebody holds the lock is
        // not granted, and only the holder's release frees the boards, so
        // that a late request or a stray release cannot lock everybody out
        // or cut somebody else's stroke.
        if (locked ? m_boardLocked : m_lockSlot != slot)
            return;
        if (locked)
            m_lockSlot = slot;
    }
    if (locked)
        LockBoard();
    else
        UnlockBoard();
}

void Board::peerLeft(int slot) {
    if (slot <= 0 || !isHost())
        return;
    if (m_boardLocked && m_lockSlot == slot)
        UnlockBoard();
}

} // namespace kelvarn
