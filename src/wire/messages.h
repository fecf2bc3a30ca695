#pragma once

// Every packet as a typed value, one type per kind of the grammar (kinds.h),
// each with its one encoder and its one decoder. Nothing outside the wire
// builds or takes apart packet text: senders hand these values to the
// session, and the session hands received ones on as they are.
//
// The types are the alternatives of `Message`; a kind added to the table
// without its type does not compile, nor does a visit of `Message` that does
// not handle it.

#include "wire/kinds.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace kelvarn::wire {

// ---------------------------------------------------------------- session

// "S:Connected++" or "S:Disconnected++". Any other token announces nothing.
struct SessionStatus {
    static constexpr char kLetter = 'S';
    bool connected = true;
    QByteArray encode() const;
    static std::optional<SessionStatus> decode(const QByteArray& packet);
};

// "X:" map ":" zoom text "++": what a newcomer's board shows first. The zoom
// is the first character of its text read as a number (0 when it is no
// digit, which no board takes).
struct Welcome {
    static constexpr char kLetter = 'X';
    QString map;
    int zoomFactor = 1;
    QByteArray encode() const;
    static std::optional<Welcome> decode(const QByteArray& packet);
};

// "N:" name: a peer names itself to the host, everything after "N:" as sent.
struct UserName {
    static constexpr char kLetter = 'N';
    QString name;
    QByteArray encode() const;
    static std::optional<UserName> decode(const QByteArray& packet);
};

// "D:Disconnect": a peer leaves (whatever follows "D" means the same).
struct Disconnect {
    static constexpr char kLetter = 'D';
    QByteArray encode() const;
    static std::optional<Disconnect> decode(const QByteArray& packet);
};

// ---------------------------------------------------------------- the board

// "B:True++" and "B:False++"; any other value is no lock.
struct Lock {
    static constexpr char kLetter = 'B';
    bool locked = false;
    QByteArray encode() const;
    static std::optional<Lock> decode(const QByteArray& packet);
};

// "O++": every board back to its clean map.
struct Clear {
    static constexpr char kLetter = 'O';
    QByteArray encode() const;
    static std::optional<Clear> decode(const QByteArray& packet);
};

// "M:" map name (field 1; empty when there is none).
struct MapName {
    static constexpr char kLetter = 'M';
    QString name;
    QByteArray encode() const;
    static std::optional<MapName> decode(const QByteArray& packet);
};

// "Z:" factor; a factor that is not a 16-bit number is no zoom.
struct Zoom {
    static constexpr char kLetter = 'Z';
    int factor = 1;
    QByteArray encode() const;
    static std::optional<Zoom> decode(const QByteArray& packet);
};

// Board items. Colours are 0x00BBGGRR values written as signed decimal text;
// X and Y are board pixels; a received one is a 16-bit number. The head (before the first ':') is
// split at ',': field 0 names the kind, the next fields carry the colour, the marker kind or the
// class code; the position (after the first ':') is X "," Y. An item with a missing, non-numeric or
// out-of-range field is none; a trailing "++" is allowed.

// "P," colour ":" X "," Y "++": a dot of the pen; it becomes the current point.
struct StrokePoint {
    static constexpr char kLetter = 'P';
    std::uint32_t colour = 0; // the bits of the signed number sent
    int x = 0, y = 0;
    QByteArray encode() const;
    static std::optional<StrokePoint> decode(const QByteArray& packet);
};

// "L," colour ":" X "," Y "++": the pen from the current point to here.
struct StrokeLine {
    static constexpr char kLetter = 'L';
    std::uint32_t colour = 0;
    int x = 0, y = 0;
    QByteArray encode() const;
    static std::optional<StrokeLine> decode(const QByteArray& packet);
};

// "E:" X "," Y "++": the clean map back in a square around the point.
struct Erase {
    static constexpr char kLetter = 'E';
    int x = 0, y = 0;
    QByteArray encode() const;
    static std::optional<Erase> decode(const QByteArray& packet);
};

// "I," colour "," marker kind ":" X "," Y "++": an attack or defend marker.
// The marker kind is the text sent ("990", "1440"): the board reads it.
struct Marker {
    static constexpr char kLetter = 'I';
    std::uint32_t colour = 0;
    QString kind;
    int x = 0, y = 0;
    QByteArray encode() const;
    static std::optional<Marker> decode(const QByteArray& packet);
};

// "G," class code ":" X "," Y "++": a soldier class icon.
struct ClassIcon {
    static constexpr char kLetter = 'G';
    QString code;
    int x = 0, y = 0;
    QByteArray encode() const;
    static std::optional<ClassIcon> decode(const QByteArray& packet);
};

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

// "U" then, for each row, ":" code "," name "," slot "," colour. A row with
// fewer than four fields or a colour that is not a 24-bit decimal number is
// left out; the others stand.
struct UserList {
    static constexpr char kLetter = 'U';
    std::vector<RosterRecord> rows;
    QByteArray encode() const;
    static std::optional<UserList> decode(const QByteArray& packet);
};

// "R:" name ":" slot ":" colour; none for fewer than four fields or a colour
// that is not a 24-bit number.
struct UserColor {
    static constexpr char kLetter = 'R';
    QString name;
    QString slot;
    std::uint32_t color = 0;
    QByteArray encode() const;
    static std::optional<UserColor> decode(const QByteArray& packet);
};

// "W:" name ":" slot ":" class code; none for fewer than four fields.
struct UserClass {
    static constexpr char kLetter = 'W';
    QString name;
    QString slot;
    QString code;
    QByteArray encode() const;
    static std::optional<UserClass> decode(const QByteArray& packet);
};

// ---------------------------------------------------------------- chat

// "C:" line: everything after the first two characters, colons and "++"
// included; nothing in it is escaped.
struct Chat {
    static constexpr char kLetter = 'C';
    QString line;
    QByteArray encode() const;
    static std::optional<Chat> decode(const QByteArray& packet);
};

// ---------------------------------------------------------------- all of them

using BoardItem = std::variant<StrokePoint, StrokeLine, Erase, Marker, ClassIcon>;
using Message =
    std::variant<SessionStatus, Welcome, Lock, Clear, Marker, ClassIcon, StrokePoint, StrokeLine,
                 Erase, UserName, UserList, Disconnect, MapName, Chat, Zoom, UserColor, UserClass>;

QByteArray encode(const Message& message);
QByteArray encode(const BoardItem& item);
// The message a packet carries, read by the type its first letter names;
// nullopt for a letter of no kind or a packet its kind does not take.
std::optional<Message> decode(const QByteArray& packet);
// A board item, or nullopt for any other packet.
std::optional<BoardItem> decodeItem(const QByteArray& packet);
Message toMessage(const BoardItem& item);
// The letter of the message's kind.
char letterOf(const Message& message);
char letterOf(const BoardItem& item);

// The zoom list's text for a factor ("1x", "2x") and the factor a zoom text
// names (its leading digits; 0 when none).
QString zoomText(int factor);
int zoomFactor(const QString& text);

// An overload set for std::visit.
template <typename... F> struct Overloaded : F... { using F::operator()...; };
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace kelvarn::wire
