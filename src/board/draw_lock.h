#pragma once

namespace kelvarn {

// The drawing lock as one board sees it. One participant at a time draws a
// stroke: a press takes the lock on this board at once, and the host turns a
// client's request into an announcement to everybody. So what this board
// shows (the yellow border) and whether this participant draws are two
// sides of one state, changed only by the transitions below.
//
// The announcements travel while the pointer keeps moving, so every
// transition is defined from every state: a press may begin under a lock
// that arrived a moment earlier, and a release may come after the host has
// already freed the boards for somebody else.
class DrawLock {
  public:
    enum class State {
        // Nobody draws: black border; a press starts a stroke.
        Free,
        // This participant draws and the lock is not announced: a client
        // waiting for the host's answer, or a board outside a session, where
        // nobody announces anything. Black border.
        Asking,
        // This participant draws under the announced lock. Yellow border.
        Drawing,
        // Somebody else draws. Yellow border; presses are refused.
        Held,
        // This participant's stroke is over and its release is on its way:
        // the border stays yellow until the host announces the release, and
        // a press may start the next stroke meanwhile.
        Releasing,
    };

    // The holder at the host: the control slot of the peer whose stroke holds
    // the lock, the host itself, or nobody; a peer that vanishes mid-stroke
    // is known by it and its lock released. A client leaves it at nobody:
    // every announcement it hears comes from the host.
    static constexpr int kNobody = -1;
    static constexpr int kHostItself = 0;

    State state() const { return m_state; }
    int holder() const { return m_holder; }

    // A press of this participant would be refused: a stroke is under way,
    // its own or somebody else's.
    bool refusesStrokes() const {
        return m_state == State::Asking || m_state == State::Drawing || m_state == State::Held;
    }
    // This participant is in the middle of its own stroke.
    bool ownStroke() const { return m_state == State::Asking || m_state == State::Drawing; }
    // The announced lock, which the border shows.
    bool shown() const {
        return m_state == State::Drawing || m_state == State::Held || m_state == State::Releasing;
    }
    // At a client: a request for the lock went out and its release has not.
    // The release goes out at the button's release whatever the host
    // announced meanwhile: the host may grant this request after another
    // drawer's release, and only this release can then free the boards.
    bool owesRelease() const { return m_owesRelease; }

    // ---- this participant's pointer

    // A press starts a stroke, under the lock when one is announced (the
    // press may have been accepted just before an announcement arrived).
    void beginStroke() { m_state = shown() ? State::Drawing : State::Asking; }
    // The button's release ends the stroke; the border stays as announced.
    // Returns whether a stroke was under way.
    bool endStroke() {
        if (!ownStroke())
            return false;
        m_state = m_state == State::Drawing ? State::Releasing : State::Free;
        return true;
    }

    // ---- a client's requests

    void requestSent() { m_owesRelease = true; }
    // The release went out, or nobody is left to answer the request.
    void requestSettled() { m_owesRelease = false; }

    // ---- announcements

    // The lock is announced: a stroke of this participant goes on under it,
    // anybody else's shuts this participant out until the release.
    void lock() { m_state = ownStroke() ? State::Drawing : State::Held; }
    // At the host: `slot` is granted the lock and holds it until its release.
    void lockFor(int slot) {
        m_holder = slot;
        lock();
    }
    // The lock is released: whatever was drawn under it is over, this
    // participant's own stroke too (a stroke that the release overtook must
    // neither draw nor release anybody under the next lock).
    void unlock() {
        m_state = State::Free;
        m_holder = kNobody;
    }

  private:
    State m_state = State::Free;
    int m_holder = kNobody;
    bool m_owesRelease = false;
};

} // namespace kelvarn
