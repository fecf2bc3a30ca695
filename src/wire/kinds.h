#pragma once

// The grammar of the wire in one table: every kind of packet, what ends it,
// where it travels, who may send it and what it does to a board. The framer,
// the dispatcher, the outboxes and the story all read it; nothing else names
// kind letters.
//
// Packets are plain 8-bit text; the first character names the kind, fields
// are separated by ':' and sub-fields by ','. Some kinds end with "++", the
// others run to the end of what arrived.

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <limits>

namespace kelvarn::wire {

// Which connection carries a kind: the control channel (the host's chosen
// port) or the drawing channel (the fixed drawing port).
enum class Channel { Control, Drawing };

// One kind of packet:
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
// - resets: wipes a board back to its clean map.
// - leads: changes what a board shows from the control channel (a reset, a
//   marker, a class icon, the welcome's map and zoom): a drawing item sent
//   after it to the same peer must not be drawn before it, though the two
//   travel on different connections.
// - yields: gives way to everything else queued for the same peer. Only chat
//   does: a line may wait, a clear or a marker behind it would leave boards
//   disagreeing.
struct Kind {
    char letter;
    bool terminated;
    Channel channel;
    bool fromPeers;
    char separator;
    bool item;
    bool resets;
    bool leads;
    bool yields;
};

inline constexpr Kind kKinds[] = {
    // letter term  channel           peers  sep   item   resets leads  yields
    {'S', true, Channel::Control, false, ':', false, false, false, false},  // session status
    {'X', true, Channel::Control, false, ':', false, false, true, false},   // welcome: map, zoom
    {'B', true, Channel::Control, true, ':', false, false, false, false},   // drawing lock
    {'O', true, Channel::Control, false, '+', false, true, true, false},    // clear the board
    {'I', true, Channel::Control, true, ',', true, false, true, false},     // marker
    {'G', true, Channel::Control, true, ',', true, false, true, false},     // class icon
    {'P', true, Channel::Drawing, true, ',', true, false, false, false},    // stroke point
    {'L', true, Channel::Drawing, true, ',', true, false, false, false},    // stroke line
    {'E', true, Channel::Drawing, true, ':', true, false, false, false},    // eraser
    {'N', false, Channel::Control, true, ':', false, false, false, false},  // a peer's user name
    {'U', false, Channel::Control, false, ':', false, false, false, false}, // the roster
    {'D', false, Channel::Control, true, ':', false, false, false, false},  // a peer leaves
    {'M', false, Channel::Control, false, ':', false, true, true, false},   // map
    {'C', false, Channel::Control, true, ':', false, false, false, true},   // chat line
    {'Z', false, Channel::Control, false, ':', false, true, true, false},   // zoom
    {'R', false, Channel::Control, false, ':', false, false, false, false}, // a row's colour
    {'W', false, Channel::Control, false, ':', false, false, false, false}, // a row's class
};

namespace detail {
// The table's row of each 7-bit letter, -1 for none: every packet of a busy
// host's relay asks several questions of its kind.
inline constexpr auto kKindRows = [] {
    std::array<signed char, 128> rows{};
    rows.fill(-1);
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        rows[std::size_t(kKinds[i].letter)] = static_cast<signed char>(i);
    return rows;
}();
} // namespace detail

// The kind a packet's first character names, or nullptr for none.
constexpr const Kind* kindOf(char letter) {
    const auto u = static_cast<unsigned char>(letter);
    if (u >= detail::kKindRows.size() || detail::kKindRows[u] < 0)
        return nullptr;
    return &kKinds[std::size_t(detail::kKindRows[u])];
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
// Kinds that travel on the drawing channel.
constexpr bool isDrawingKind(char letter) {
    const Kind* k = kindOf(letter);
    return k && k->channel == Channel::Drawing;
}
constexpr bool isItemKind(char letter) {
    const Kind* k = kindOf(letter);
    return k && k->item;
}
constexpr bool resetsBoard(char letter) {
    const Kind* k = kindOf(letter);
    return k && k->resets;
}
// The items and the resets: what changes the picture a board shows.
constexpr bool changesBoard(char letter) {
    const Kind* k = kindOf(letter);
    return k && (k->item || k->resets);
}
constexpr bool leads(char letter) {
    const Kind* k = kindOf(letter);
    return k && k->leads;
}
constexpr bool yields(char letter) {
    const Kind* k = kindOf(letter);
    return k && k->yields;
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
inline Channel channelOf(QByteArrayView packet) {
    return !packet.isEmpty() && isDrawingKind(packet[0]) ? Channel::Drawing : Channel::Control;
}

inline constexpr QByteArrayView kTerminator = "++";

// Board coordinates travel as signed 16-bit numbers, so a board may not grow
// past this on any side.
inline constexpr int kMaxCoordinate = std::numeric_limits<std::int16_t>::max();

} // namespace kelvarn::wire
