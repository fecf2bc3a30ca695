#pragma once

// The whole wire protocol in one place: every packet is built here from typed
// values, and every received packet is taken apart here. Packets are plain
// 8-bit text (Windows-1252); the first character names the kind, fields are
// separated by ':' and sub-fields by ','. Some kinds end with "++", the others
// run to the end of what arrived.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kelvarn::packets {

// ---------------------------------------------------------------- the grammar

// Which channel carries a kind: the control channel (the host's chosen port)
// or the drawing channel (kDrawPort).
enum class Channel { Control, Drawing };

// Every kind of packet, in one table that the framer, the dispatcher and the
// send loops all read:
// - terminated: ends with "++"; the others have no end mark and run to the
//   end of what arrived.
// - channel: where it travels.
// - fromPeers: a peer may send it to the host. Everything else is the host's
//   own announcement, which the host takes from nobody.
// - separator: the character after the letter, by which an arrival is seen to
//   begin a new packet.
// - item: a board item. Every receiver takes a read that begins with an item
//   apart at each "++" and handles the pieces in order, so items of one
//   channel may share a read; any other kind is acted on as the whole read,
//   or drops what follows it.
struct Kind {
    char letter;
    bool terminated;
    Channel channel;
    bool fromPeers;
    char separator;
    bool item;
};

inline constexpr Kind kKinds[] = {
    // letter terminated channel           fromPeers separator item
    {'S', true, Channel::Control, false, ':', false},  // session status
    {'X', true, Channel::Control, false, ':', false},  // welcome: map and zoom
    {'B', true, Channel::Control, true, ':', false},   // drawing lock
    {'O', true, Channel::Control, false, '+', false},  // clear the board
    {'I', true, Channel::Control, true, ',', true},    // marker
    {'G', true, Channel::Control, true, ',', true},    // class icon
    {'P', true, Channel::Drawing, true, ',', true},    // stroke point
    {'L', true, Channel::Drawing, true, ',', true},    // stroke line
    {'E', true, Channel::Drawing, true, ':', true},    // eraser
    {'N', false, Channel::Control, true, ':', false},  // a peer's user name
    {'U', false, Channel::Control, false, ':', false}, // the roster
    {'D', false, Channel::Control, true, ':', false},  // a peer leaves
    {'M', false, Channel::Control, false, ':', false}, // map
    {'C', false, Channel::Control, true, ':', false},  // chat line
    {'Z', false, Channel::Control, false, ':', false}, // zoom
    {'R', false, Channel::Control, false, ':', false}, // a roster row's colour
    {'W', false, Channel::Control, false, ':', false}, // a roster row's class
};

// The kind a packet's first character names, or nullptr for none.
constexpr const Kind* kindOf(char letter) {
    for (const Kind& k : kKinds)
        if (k.letter == letter)
            return &k;
    return nullptr;
}
constexpr bool isTerminatedKind(char letter) {
    const Kind* k = kindOf(letter);
    return k && k->terminated;
}
constexpr bool isUnterminatedKind(char letter) {
    const Kind* k = kindOf(letter);
    return k && !k->terminated;
}
constexpr bool isKnownKind(char letter) {
    return kindOf(letter) != nullptr;
}
// Kinds that travel on the drawing channel (and that SendToAllPeers routes there).
constexpr bool isDrawingKind(char letter) {
    const Kind* k = kindOf(letter);
    return k && k->channel == Channel::Drawing;
}
constexpr bool isItemKind(char letter) {
    const Kind* k = kindOf(letter);
    return k && k->item;
}
// Whether a packet of kind `next` may follow one of kind `first` in the same
// write: both are items of one channel. A receiver that routes a read by its
// first letter still handles every piece of such a run; a packet of another
// kind in the same read is handled only where that receiver happens to know
// it (the lock's receiver drops a marker that follows the lock).
constexpr bool mayShareWrite(char first, char next) {
    const Kind* a = kindOf(first);
    const Kind* b = kindOf(next);
    return a && b && a->item && b->item && a->channel == b->channel;
}
// The channel a packet travels on, read from its first character.
inline Channel channelOf(const QByteArray& packet) {
    return !packet.isEmpty() && isDrawingKind(packet[0]) ? Channel::Drawing : Channel::Control;
}

inline constexpr QByteArrayView kTerminator = "++";

// Board coordinates travel as signed 16-bit numbers, so a board may not grow
// past this on any side.
inline constexpr int kMaxCoordinate = std::numeric_limits<std::int16_t>::max();

// ---------------------------------------------------------------- text code

// Windows-1252; a character it cannot hold is sent as '?'.
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);

// ---------------------------------------------------------------- numbers

// Decimal text to a signed 16- or 32-bit integer: surrounding blanks allowed,
// a fraction rounds to the nearest whole number and halves to the even one;
// nullopt for empty, non-numeric or out-of-range text.
std::optional<std::int16_t> toInt16(QByteArrayView text);
std::optional<std::int32_t> toInt32(QByteArrayView text);
// The leading decimal digits of a text as a number (e.g. "2x" -> 2); 0 when none.
int leadingNumber(QByteArrayView text);

// ---------------------------------------------------------------- fields

// Splits at every separator; empty fields are kept.
QList<QByteArray> split(const QByteArray& text, char separator);
// Field n of a ':'-split, or an empty array when there are fewer fields.
QByteArray field(const QByteArray& packet, int n);

// ---------------------------------------------------------------- framing

// Turns the arrivals of one socket into whole packets, under these rules:
// - A terminated kind ends at its first "++"; an unfinished one waits for
//   the next arrival.
// - An unterminated kind has no end mark, so it runs to the end of an arrival
//   and stays pending: the next arrival either begins a new packet (a known
//   kind letter and its separator, and "++" somewhere in it for a terminated
//   kind) and so completes it, or continues it. The owner calls flush() when
//   nothing more has arrived for kIdleFlushMs.
// - A first character of no known kind makes the rest of the buffer one
//   unrecognised packet, handed on as is.
// - A buffer that grows past kMaxBuffer without completing a packet is
//   discarded; the connection itself is the owner's business.
class Framer {
  public:
    static constexpr int kMaxBuffer = 64 * 1024;
    static constexpr int kIdleFlushMs = 20;

    // Appends one arrival and returns the packets it completed, in order.
    std::vector<QByteArray> feed(const QByteArray& arrival);
    // Returns the pending unterminated packet, if any, and forgets it.
    std::optional<QByteArray> flush();
    // How many leading bytes of the first packet that the last feed() or
    // flush() returned had been returned once already. A network that hands an
    // unterminated packet over in two pieces further apart than the idle time
    // (a lost segment resent later) makes the first piece come out alone; an
    // arrival that then does not begin a packet of its own is the rest of
    // that one, and the whole packet comes out again with this count set.
    qsizetype continued() const { return m_reported; }
    bool hasPending() const { return m_pendingOpen; }
    // Bytes held, complete or not.
    qsizetype buffered() const { return m_buffer.size(); }
    // How many times the buffer was discarded for growing too large.
    int discards() const { return m_discards; }
    void reset();

  private:
    void drain(std::vector<QByteArray>& out);
    void discard();

    QByteArray m_buffer;
    QByteArray m_lastOpen;      // the unterminated packet flushed last, while it may still go on
    qsizetype m_continued = 0;  // of m_buffer, the bytes already flushed once
    qsizetype m_reported = 0;   // what continued() tells
    bool m_pendingOpen = false; // m_buffer holds an unterminated packet that may go on
    bool m_skipping = false;    // dropping the rest of a discarded packet
    int m_discards = 0;
};

// True when an arrival starts like a fresh packet rather than a continuation.
bool beginsNewPacket(const QByteArray& arrival);

// ---------------------------------------------------------------- session

QByteArray status(bool connected);                      // "S:Connected++"
QByteArray welcome(const QString& map, int zoomFactor); // "X:" map ":" factor "x++"
QByteArray userName(const QString& name);               // "N:" name
QByteArray disconnect();                                // "D:Disconnect"
QByteArray mapName(const QString& name);                // "M:" name
QByteArray chat(const QString& text);                   // "C:" text
QByteArray zoom(int level);                             // "Z:" level
QByteArray lock(bool locked);                           // "B:True++"
QByteArray clear();                                     // "O++"

// The zoom list's text for a factor ("1x", "2x") and the factor a zoom text
// names (its leading digits; 0 when none).
QString zoomText(int factor);
int zoomFactor(const QString& text);

// The status an "S:" packet announces. Any other token announces nothing.
enum class Status { Connected, Disconnected };
std::optional<Status> parseStatus(const QByteArray& packet);

// The map and zoom of a welcome "X:" map ":" zoom "++"; the zoom is the
// first character of its text read as a number (0 when it is no digit,
// which no board takes).
struct Welcome {
    QString map;
    int zoomFactor = 0;
};
std::optional<Welcome> parseWelcome(const QByteArray& packet);

// "B:True++" and "B:False++"; nullopt for any other value.
std::optional<bool> parseLock(const QByteArray& packet);
// The factor of "Z:" factor; nullopt when it is not a 16-bit number.
std::optional<int> parseZoom(const QByteArray& packet);
// The map name of "M:" name (field 1; empty when there is none).
QString parseMapName(const QByteArray& packet);
// The chat line a "C:" packet carries: everything after its first two
// characters, colons and "++" included; nothing in it is escaped.
QString parseChat(const QByteArray& packet);

// ---------------------------------------------------------------- board items

// Stroke items travel on the drawing channel, markers and class icons on the
// control channel; all end with "++". Colours are 0x00BBGGRR values written
// as signed decimal text; X and Y are board pixels.
QByteArray strokePoint(std::uint32_t colour, int x, int y); // "P," colour ":" X "," Y "++"
QByteArray strokeLine(std::uint32_t colour, int x, int y);  // "L," colour ":" X "," Y "++"
QByteArray erase(int x, int y);                             // "E:" X "," Y "++"
QByteArray marker(std::uint32_t colour, int kind, int x,
                  int y);                                // "I," colour "," kind ":" X "," Y "++"
QByteArray classIcon(const QString& code, int x, int y); // "G," code ":" X "," Y "++"

// One received board item, taken apart. The head (before the first ':') is
// split at ',': field 0 names the kind, the next fields carry the colour, the
// marker kind or the class code; the position (after the first ':') is X "," Y.
struct BoardItem {
    enum class Kind { Point, Line, Erase, Marker, ClassIcon };
    Kind kind = Kind::Point;
    std::uint32_t colour = 0; // Point, Line, Marker: the bits of the signed number sent
    QString tag;              // Marker: its kind as sent ("990", "1440"); ClassIcon: the code
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// nullopt for an unknown kind or a missing, non-numeric or out-of-range
// field; a trailing "++" is allowed.
std::optional<BoardItem> parseBoardItem(const QByteArray& packet);

// ---------------------------------------------------------------- roster

// One row of the roster as it travels: class code ("NA" for none), name, slot
// (empty for the host's own row and for bots) and colour 0x00BBGGRR (0: none).
struct RosterRecord {
    QString code;
    QString name;
    QString slot;
    std::uint32_t color = 0;
    friend bool operator==(const RosterRecord&, const RosterRecord&) = default;
};

// Names and slots are not escaped on the wire, so a roster colour is only a
// colour when it fits in 24 bits; anything else marks the field as damaged.
inline constexpr std::uint32_t kMaxRosterColor = 0x00FFFFFF;

// "U" then, for each row, ":" code "," name "," slot "," colour.
QByteArray userList(const std::vector<RosterRecord>& rows);
// The rows of a U packet in order. A row with fewer than four fields or a
// colour that is not a 24-bit decimal number is left out; the others stand.
std::vector<RosterRecord> parseUserList(const QByteArray& packet);

// The name a peer sent in "N:": everything after the kind and its separator,
// as sent; nullopt when the packet does not start with "N:".
std::optional<QString> parseUserName(const QByteArray& packet);

// "R:" name ":" slot ":" colour.
QByteArray userColor(const QString& name, const QString& slot, std::uint32_t color);
struct UserColor {
    QString name;
    QString slot;
    std::uint32_t color = 0;
};
// nullopt for fewer than four fields or a colour that is not a 24-bit number.
std::optional<UserColor> parseUserColor(const QByteArray& packet);

// "W:" name ":" slot ":" class code.
QByteArray userClass(const QString& name, const QString& slot, const QString& code);
struct UserClass {
    QString name;
    QString slot;
    QString code;
};
// nullopt for fewer than four fields.
std::optional<UserClass> parseUserClass(const QByteArray& packet);

} // namespace kelvarn::packets
