/*
 * Encodes and decodes every packet type, and a compile-time check ties the Message alternatives to
 * the kind table. decode picks the alternative whose kLetter equals the packet's first byte and
 * calls its static decode; decodeItem narrows that result to a BoardItem. The items share
 * itemParts, which drops a trailing "++", splits the head at ',' and reads X and Y as 16-bit
 * numbers. Roster packets reject any colour beyond 24 bits. Free text goes through encodeText and
 * decodeText, and field, split and the number readers come from wire/text.h.
 */
#include "wire/messages.h"

#include "wire/text.h"

#include <array>
#include <type_traits>
#include <utility>

namespace kelvarn::wire {

namespace {

// Every kind of the table has exactly one type of Message, and every type a
// kind of the table.
template <std::size_t... I> constexpr bool kindsMatchTypes(std::index_sequence<I...>) {
    // The letters are listed in the order of the Message alternatives, each taken from the type's
    // kLetter.
    constexpr std::array<char, sizeof...(I)> letters = {
        std::variant_alternative_t<I, Message>::kLetter...};
    // The table currently has 17 rows and Message has 17 alternatives.
    if (letters.size() != std::size(kKinds))
        return false;
    for (const Kind& k : kKinds) {
        int n = 0;
        for (char l : letters)
            n += l == k.letter;
        // Every table letter must match exactly one alternative. A type sharing another's letter,
        // or a table letter with no type, fails the build.
        if (n != 1)
            return false;
    }
    return true;
}
static_assert(kindsMatchTypes(std::make_index_sequence<std::variant_size_v<Message>>()),
              "every kind of the table needs exactly one message type, and no more");

bool startsWithKind(const QByteArray& packet, char kind) {
    // The letter must be followed by ':', so "R" alone or "Rx" is rejected. Only Welcome,
    // UserName, UserColor and UserClass use this stricter test; the others check the first byte
    // only.
    return packet.size() >= 2 && packet[0] == kind && packet[1] == ':';
}

QByteArray decimal(std::uint32_t colour) {
    // The bits are written as a signed number, so 0x00FFFFFF gives "16777215" and 0xFFFFFFFF gives
    // "-1".
    return QByteArray::number(std::int32_t(colour));
}
QByteArray position(int x, int y) {
    return QByteArray::number(x) + ',' + QByteArray::number(y);
}

// An item taken apart: its head split at ',' and its position.
struct ItemParts {
    QList<QByteArray> head;
    std::int16_t x = 0, y = 0;
};
std::optional<ItemParts> itemParts(const QByteArray& packet, char letter) {
    if (packet.isEmpty() || packet[0] != letter)
        return std::nullopt;
    QByteArray text = packet;
    // The terminator goes first so that Y reads "20" and not "20++".
    if (text.endsWith(kTerminator))
        text.chop(kTerminator.size());
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    ItemParts parts;
    // "I,255,990:10,20" gives the head ["I","255","990"]. The colon's position is at least 1 here,
    // so head[0] always exists.
    parts.head = text.left(colon).split(',');
    // A head such as "PX" is not this kind's letter alone and is rejected.
    if (parts.head[0].size() != 1)
        return std::nullopt;
    // Anything after a second ':' is not part of the position.
    const QList<QByteArray> pos = field(text, 1).split(',');
    // Sub-fields after Y are ignored.
    if (pos.size() < 2)
        return std::nullopt;
    const auto x = toInt16(pos[0]);
    const auto y = toInt16(pos[1]);
    // A coordinate that toInt16 rejects makes the whole item none rather than clamping it.
    if (!x || !y)
        return std::nullopt;
    parts.x = *x;
    parts.y = *y;
    return parts;
}

std::optional<std::uint32_t> itemColour(const ItemParts& parts) {
    if (parts.head.size() < 2)
        return std::nullopt;
    const auto colour = toInt32(parts.head[1]);
    if (!colour)
        return std::nullopt;
    // A negative number keeps its bits: -1 becomes 0xFFFFFFFF, which decimal() writes back as
    // "-1".
    return std::uint32_t(*colour);
}

std::optional<std::uint32_t> rosterColor(QByteArrayView text) {
    const auto v = toInt32(text);
    // "16777216" and "-1" are both rejected here, although items accept them.
    if (!v || *v < 0 || std::uint32_t(*v) > kMaxRosterColor)
        return std::nullopt;
    return std::uint32_t(*v);
}

// A dot or a line of the pen: letter "," colour ":" X "," Y "++".
QByteArray penItem(char letter, std::uint32_t colour, int x, int y) {
    // StrokePoint{255, 10, 20} encodes as "P,255:10,20++".
    return QByteArray(1, letter) + ',' + decimal(colour) + ':' + position(x, y) + "++";
}
template <typename T> std::optional<T> decodePenItem(const QByteArray& packet) {
    const auto parts = itemParts(packet, T::kLetter);
    if (!parts)
        return std::nullopt;
    const auto colour = itemColour(*parts);
    if (!colour)
        return std::nullopt;
    return T{*colour, parts->x, parts->y};
}

template <typename T> std::optional<Message> decodeAs(const QByteArray& packet) {
    if (auto m = T::decode(packet))
        return Message(std::move(*m));
    return std::nullopt;
}

// Decodes with the one type whose letter the packet begins with.
template <std::size_t... I>
std::optional<Message> decodeByLetter(const QByteArray& packet, std::index_sequence<I...>) {
    std::optional<Message> out;
    const auto tryType = [&](auto type) {
        using T = typename decltype(type)::type;
        // packet[0] exists because decode returns early on an empty packet.
        if (T::kLetter != packet[0])
            return false;
        out = decodeAs<T>(packet);
        // Returning true stops the || fold at the first type with a matching letter, even when its
        // decode fails. A letter of no type leaves out empty.
        return true;
    };
    (void)(tryType(std::type_identity<std::variant_alternative_t<I, Message>>{}) || ...);
    return out;
}

} // namespace

// ---------------------------------------------------------------- session

QByteArray SessionStatus::encode() const {
    return connected ? QByteArray("S:Connected++") : QByteArray("S:Disconnected++");
}
std::optional<SessionStatus> SessionStatus::decode(const QByteArray& packet) {
    // The token is compared with its "++" still on, so an unterminated "S:Connected" announces
    // nothing.
    const QByteArray token = field(packet, 1);
    if (token == "Connected++")
        return SessionStatus{true};
    if (token == "Disconnected++")
        return SessionStatus{false};
    return std::nullopt;
}

QByteArray Welcome::encode() const {
    // A factor of 2 travels as the zoom text "2x".
    return "X:" + wire::encodeText(map) + ':' + wire::encodeText(zoomText(zoomFactor)) + "++";
}
std::optional<Welcome> Welcome::decode(const QByteArray& packet) {
    if (!startsWithKind(packet, kLetter))
        return std::nullopt;
    const QByteArray zoom = field(packet, 2);
    // Only the first character counts: "2x" gives 2, "12x" gives 1 and "x" gives 0.
    const int factor = !zoom.isEmpty() && zoom[0] >= '0' && zoom[0] <= '9' ? zoom[0] - '0' : 0;
    return Welcome{wire::decodeText(field(packet, 1)), factor};
}

QByteArray UserName::encode() const {
    return "N:" + wire::encodeText(name);
}
std::optional<UserName> UserName::decode(const QByteArray& packet) {
    if (!startsWithKind(packet, kLetter))
        return std::nullopt;
    // startsWithKind guarantees at least two bytes, so slicing at 2 is in range. Colons in the
    // name are kept.
    return UserName{wire::decodeText(QByteArrayView(packet).sliced(2))};
}

QByteArray Disconnect::encode() const {
    return "D:Disconnect";
}
std::optional<Disconnect> Disconnect::decode(const QByteArray& packet) {
    // Any packet starting with 'D' counts as a leave, whatever follows.
    if (packet.isEmpty() || packet[0] != kLetter)
        return std::nullopt;
    return Disconnect{};
}

// ---------------------------------------------------------------- the board

QByteArray Lock::encode() const {
    return locked ? QByteArray("B:True++") : QByteArray("B:False++");
}
std::optional<Lock> Lock::decode(const QByteArray& packet) {
    QByteArray value = field(packet, 1);
    // Chopping the terminator lets both "B:True" and "B:True++" lock.
    if (value.endsWith(kTerminator))
        value.chop(kTerminator.size());
    if (value == "True")
        return Lock{true};
    if (value == "False")
        return Lock{false};
    return std::nullopt;
}

QByteArray Clear::encode() const {
    return "O++";
}
std::optional<Clear> Clear::decode(const QByteArray& packet) {
    // Any packet starting with 'O' clears the board, whatever follows.
    if (packet.isEmpty() || packet[0] != kLetter)
        return std::nullopt;
    return Clear{};
}

QByteArray MapName::encode() const {
    return "M:" + wire::encodeText(name);
}
std::optional<MapName> MapName::decode(const QByteArray& packet) {
    if (packet.isEmpty() || packet[0] != kLetter)
        return std::nullopt;
    return MapName{wire::decodeText(field(packet, 1))};
}

QByteArray Zoom::encode() const {
    return "Z:" + QByteArray::number(factor);
}
std::optional<Zoom> Zoom::decode(const QByteArray& packet) {
    if (packet.isEmpty() || packet[0] != kLetter)
        return std::nullopt;
    // Zoom has no "++", so the whole of field 1 must read as a 16-bit number.
    if (const auto f = toInt16(field(packet, 1)))
        return Zoom{*f};
    return std::nullopt;
}

QByteArray StrokePoint::encode() const {
    return penItem(kLetter, colour, x, y);
}
std::optional<StrokePoint> StrokePoint::decode(const QByteArray& packet) {
    return decodePenItem<StrokePoint>(packet);
}

QByteArray StrokeLine::encode() const {
    return penItem(kLetter, colour, x, y);
}
std::optional<StrokeLine> StrokeLine::decode(const QByteArray& packet) {
    return decodePenItem<StrokeLine>(packet);
}

QByteArray Erase::encode() const {
    return "E:" + position(x, y) + "++";
}
std::optional<Erase> Erase::decode(const QByteArray& packet) {
    const auto parts = itemParts(packet, kLetter);
    if (!parts)
        return std::nullopt;
    // An eraser has only the letter in its head: "E:5,6++".
    return Erase{parts->x, parts->y};
}

QByteArray Marker::encode() const {
    // Colour 255 with marker kind "990" at (10,20) gives "I,255,990:10,20++".
    return "I," + decimal(colour) + ',' + wire::encodeText(kind) + ':' + position(x, y) + "++";
}
std::optional<Marker> Marker::decode(const QByteArray& packet) {
    const auto parts = itemParts(packet, kLetter);
    if (!parts)
        return std::nullopt;
    const auto colour = itemColour(*parts);
    // The colour is head[1] and the marker kind is head[2], so the head needs three fields.
    if (!colour || parts->head.size() < 3)
        return std::nullopt;
    return Marker{*colour, wire::decodeText(parts->head[2]), parts->x, parts->y};
}

QByteArray ClassIcon::encode() const {
    return "G," + wire::encodeText(code) + ':' + position(x, y) + "++";
}
std::optional<ClassIcon> ClassIcon::decode(const QByteArray& packet) {
    const auto parts = itemParts(packet, kLetter);
    // The class code sits in head[1], where the pen items carry their colour.
    if (!parts || parts->head.size() < 2)
        return std::nullopt;
    return ClassIcon{wire::decodeText(parts->head[1]), parts->x, parts->y};
}

// ---------------------------------------------------------------- roster

QByteArray UserList::encode() const {
    // With no rows, the packet is just "U".
    QByteArray out("U");
    for (const RosterRecord& r : rows) {
        // One row per ':' record; code "NA", name "n", empty slot and colour 255 give
        // "U:NA,n,,255".
        out += ':' + wire::encodeText(r.code) + ',' + wire::encodeText(r.name) + ',' +
               wire::encodeText(r.slot) + ',' + QByteArray::number(r.color);
    }
    return out;
}
std::optional<UserList> UserList::decode(const QByteArray& packet) {
    if (packet.isEmpty() || packet[0] != kLetter)
        return std::nullopt;
    UserList list;
    const QList<QByteArray> records = split(packet, ':');
    // Record 0 is the letter itself. A malformed record is skipped on its own, and the rows around
    // it still stand.
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QList<QByteArray> f = split(records[i], ',');
        if (f.size() < 4)
            continue;
        const auto color = rosterColor(f[3]);
        if (!color)
            continue;
        list.rows.push_back(
            {wire::decodeText(f[0]), wire::decodeText(f[1]), wire::decodeText(f[2]), *color});
    }
    return list;
}

QByteArray UserColor::encode() const {
    return "R:" + wire::encodeText(name) + ':' + wire::encodeText(slot) + ':' +
           QByteArray::number(color);
}
std::optional<UserColor> UserColor::decode(const QByteArray& packet) {
    if (!startsWithKind(packet, kLetter))
        return std::nullopt;
    const QList<QByteArray> f = split(packet, ':');
    // Field 0 is the letter, then name, slot and colour. Fields past the fourth are ignored.
    if (f.size() < 4)
        return std::nullopt;
    const auto color = rosterColor(f[3]);
    if (!color)
        return std::nullopt;
    return UserColor{wire::decodeText(f[1]), wire::decodeText(f[2]), *color};
}

QByteArray UserClass::encode() const {
    return "W:" + wire::encodeText(name) + ':' + wire::encodeText(slot) + ':' +
           wire::encodeText(code);
}
std::optional<UserClass> UserClass::decode(const QByteArray& packet) {
    if (!startsWithKind(packet, kLetter))
        return std::nullopt;
    const QList<QByteArray> f = split(packet, ':');
    if (f.size() < 4)
        return std::nullopt;
    return UserClass{wire::decodeText(f[1]), wire::decodeText(f[2]), wire::decodeText(f[3])};
}

// ---------------------------------------------------------------- chat

QByteArray Chat::encode() const {
    return "C:" + wire::encodeText(line);
}
std::optional<Chat> Chat::decode(const QByteArray& packet) {
    if (packet.isEmpty() || packet[0] != kLetter)
        return std::nullopt;
    return Chat{
        wire::decodeText(QByteArrayView(packet).sliced(std::min<qsizetype>(2, packet.size())))};
}

// ---------------------------------------------------------------- all of them

QByteArray encode(const Message& message) {
    return std::visit([](const auto& m) { return m.encode(); }, message);
}

QByteArray encode(const BoardItem& item) {
    return std::visit([](const auto& m) { return m.encode(); }, item);
}

std::optional<Message> decode(const QByteArray& packet) {
    // This guard is what lets decodeByLetter read packet[0].
    if (packet.isEmpty())
        return std::nullopt;
    return decodeByLetter(packet, std::make_index_sequence<std::variant_size_v<Message>>());
}

std::optional<BoardItem> decodeItem(const QByteArray& packet) {
    // Non-item letters are rejected before the full decode is attempted.
    if (packet.isEmpty() || !isItemKind(packet[0]))
        return std::nullopt;
    const std::optional<Message> m = decode(packet);
    if (!m)
        return std::nullopt;
    return std::visit(
        [](const auto& v) -> std::optional<BoardItem> {
            using T = std::decay_t<decltype(v)>;
            // if constexpr lets the branch for non-item alternatives such as Chat compile to
            // nullopt, since BoardItem cannot hold them.
            if constexpr (std::is_constructible_v<BoardItem, T>)
                return BoardItem(v);
            else
                return std::nullopt;
        },
        *m);
}

Message toMessage(const BoardItem& item) {
    // Every BoardItem alternative is also a Message alternative, so this conversion cannot fail.
    return std::visit([](const auto& v) { return Message(v); }, item);
}

char letterOf(const Message& message) {
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::kLetter; }, message);
}

char letterOf(const BoardItem& item) {
    return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::kLetter; }, item);
}

QString zoomText(int factor) {
    return QString::number(factor) + QLatin1Char('x');
}

int zoomFactor(const QString& text) {
    // The text passes through encodeText so that leadingNumber reads its leading digits: "2x"
    // gives 2.
    return leadingNumber(encodeText(text));
}

} // namespace kelvarn::wire
