#pragma once

// A client of the classic protocol that acts on what it reads the way that
// protocol's receivers do: one read at a time, by its first letter, without
// keeping anything between reads. Only a read of board items or of the lock
// is taken apart at "++"; every other read is one packet, and what follows
// it in the read is lost. It draws on a real board, so a test can compare
// its board with the host's pixel for pixel, and it keeps what it could not
// act on. Its connections are a RawPeer's, so what it read is kept there.

#include "board/board.h"
#include "fake_link.h"
#include "raw_peer.h"

#include <QByteArrayList>
#include <QStringList>

namespace kelvarn::test {

class ClassicClient {
  public:
    ClassicClient();
    ClassicClient(const ClassicClient&) = delete;
    ClassicClient& operator=(const ClassicClient&) = delete;

    // Connects the control channel, answers the welcome with its name and
    // then connects the drawing channel, as such a client does.
    void join(quint16 controlPort, quint16 drawPort, const QString& name);
    bool isConnected() const { return m_connected; }
    // "S:Disconnected++" was read.
    bool heardGoodbye() const { return m_goodbye; }

    Board& board() { return m_board; }
    QImage picture() const { return m_board.picMap().image(); }
    // Reads or parts of reads it could not act on.
    QByteArrayList lost;
    // The chat lines it shows.
    QStringList chat;
    // Its connections, with every read as it came.
    const RawPeer& peer() const { return m_peer; }

  private:
    void readDrawing(const QByteArray& read);
    void control(const QByteArray& read);
    // SplitAndHandleItems and SplitAndHandleLock: the pieces before the last
    // "++", each by its own first letter; `lockOnly` passes on only the lock
    // and strokes.
    void pieces(const QByteArray& read, bool lockOnly);
    void welcome(const QByteArray& packet);
    void status(const QByteArray& token);
    void render(const QByteArray& piece);

    FakeLink m_link;
    Board m_board{m_link};
    RawPeer m_peer;
    QString m_name;
    quint16 m_drawPort = 0;
    QString m_map;
    bool m_connected = false;
    bool m_goodbye = false;
};

} // namespace kelvarn::test
